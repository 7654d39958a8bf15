/*
 * Takes in games while they are played and prepares what their spectators are told. A game's state
 * is a LiveRow in the store: start() makes it, append() adds lines and moves it from Playing to
 * Ending at the end line, finish() settles it as Stored or Refused, and sweep() marks quiet games
 * Abandoned or asks again for a replay that has not been answered. Neither replays nor news are
 * carried out here: they are returned in a LiveAnswer or a Sweep, and a replay's verdict must then
 * come back through finish().
 */
#include "server/player_name.h"
#include "server/live_games.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include "cli/whole_number.h"
#include "key_files/key_script.h"
#include "protocol/hex.h"
#include "protocol/limits.h"
#include "protocol/live_status.h"
#include "server/game_entry.h"
#include "server/named_player.h"
#include "server/sha256.h"
#include "server/text.h"
#include "server/verifier.h"

namespace server {
namespace {

constexpr std::string_view kApiPrefix = "/api/live/";
constexpr std::string_view kPagePrefix = "/live/";

// A recording's lines, each with its line end.
std::string joinedLines(const std::vector<std::string>& lines) {
    std::string recording;
    for (const std::string& line : lines) {
        recording += line;
        recording += '\n';
    }
    return recording;
}

bool isLiveId(std::string_view id) { return protocol::isHexText(id, protocol::kLiveIdDigits); }

// 64 random bits, so that the ids several processes make never meet.
std::string newLiveId() {
    // Each byte becomes two hex digits, so half as many bytes as digits give an id that isLiveId()
    // accepts.
    unsigned char bytes[protocol::kLiveIdDigits / 2];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for a live game's id");
    return protocol::hexText(bytes, sizeof bytes);
}

// Ending does not count as over: the end line is held, but the replay has yet to decide between
// Stored and Refused.
bool isOver(LiveState state) {
    return state == LiveState::Stored || state == LiveState::Refused || state == LiveState::Abandoned;
}

// The end event's data for a game that is over.
std::string endEvent(const LiveRow& row) {
    // A game still Playing or Ending gives an empty text, which since() passes on as "no end yet".
    switch (row.state) {
        case LiveState::Stored: {
            const std::string id = std::to_string(row.storedGame);
            return "{\"game\":" + id + ",\"url\":" + jsonString("/games/" + id) + "}";
        }
        case LiveState::Refused: return "{\"refused\":" + jsonString(row.refusal) + "}";
        case LiveState::Abandoned: return "{\"abandoned\":true}";
        default: return {};
    }
}

Response abandonedGone() { return errorResponse(404, "the game was abandoned: its player went quiet"); }

// A body's lines, each ending in a line end (a CR before it is part of it),
// numbered from `first`: the lines without their line ends, or the answer
// that refuses them.
std::variant<std::vector<std::string>, Response> bodyLines(std::string_view body, std::int64_t first) {
    std::vector<std::string> lines;
    std::int64_t number = first;
    while (!body.empty()) {
        const auto end = body.find('\n');
        // A last line without its line end may have been cut short on the way, so the whole body
        // is refused rather than half a line kept. An empty body is no error: it gives no lines.
        if (end == std::string_view::npos)
            return errorResponse(422, "line " + std::to_string(number) + " has no line end");
        std::string_view line = body.substr(0, end);
        body.remove_prefix(end + 1);
        // The CR goes before the length is measured, so it counts neither towards the line's limit
        // nor towards the game's bytes.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > protocol::kMaxLiveLine.bytes)
            return errorResponse(413, "line " + std::to_string(number) + " is longer than " +
                                          std::string(protocol::kMaxLiveLine.words));
        if (const std::string problem = lineTextProblem(line); !problem.empty())
            return errorResponse(422, "line " + std::to_string(number) + ": " + problem);
        lines.emplace_back(line);
        ++number;
    }
    return lines;
}

// Reads `lines` (numbered from `first`) on from `sofar` as the next lines of
// a recording; the reason the first bad one is bad, or nothing.
std::optional<std::string> readOn(key_files::LinesSoFar& sofar, const std::vector<std::string>& lines,
                                  std::size_t from, std::int64_t first) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::string number = std::to_string(first + static_cast<std::int64_t>(i));
        // Tested before each line, so the end line itself passes and only a line after it is
        // refused. `ended` need not be restored between requests, since append() reads no more
        // lines once the row is Ending.
        if (sofar.ended) return "line " + number + ": the end line is the last line of a game played live";
        if (std::string reason = key_files::readNextLine(sofar, lines[i]); !reason.empty())
            return "line " + number + ": bad line: " + reason;
    }
    return std::nullopt;
}

std::int64_t bytesOf(const std::vector<std::string>& lines, std::size_t from) {
    std::int64_t bytes = 0;
    // The extra byte is the line end that joinedLines() puts back, so the sum is the size of the
    // recording as it will be replayed.
    for (std::size_t i = from; i < lines.size(); ++i) bytes += static_cast<std::int64_t>(lines[i].size()) + 1;
    return bytes;
}

Response tooLarge() {
    return errorResponse(413, "a live game holds at most " + std::string(protocol::kMaxGame.words) + " of lines");
}

}  // namespace

LiveGames::LiveGames(Store& store, const LiveSettings& settings, ReplayBudget* budget)
    : store_(store),
      settings_(settings),
      starts_(settings.startsPerMinute),
      posts_(settings.postsPerMinute),
      budget_(budget) {}

// To be called before start(), which takes the LiveStarter made here and does no rate limiting of
// its own.
std::variant<LiveStarter, Response> LiveGames::admitStart(const Request& request) {
    return admitPlayer(request, starts_, "too many live games started from your address", budget_);
}

// All the lines are read and checked before anything is written, so a refused body leaves no row
// behind. The answer carries a replay only when the body already holds the end line.
LiveAnswer LiveGames::start(const LiveStarter& starter, const std::string& body) {
    LiveAnswer answer;
    auto split = bodyLines(body, 1);
    if (auto* refused = std::get_if<Response>(&split)) {
        answer.response = std::move(*refused);
        return answer;
    }
    const auto& lines = std::get<std::vector<std::string>>(split);
    key_files::LinesSoFar sofar;
    if (auto bad = readOn(sofar, lines, 0, 1)) {
        answer.response = errorResponse(422, *bad);
        return answer;
    }
    // The seed has to come with the first lines: the row keeps it, and append() resumes reading
    // from the row without seeing the earlier lines again.
    if (!sofar.seed) {
        answer.response = errorResponse(422, "the lines are not the start of a recording: they have no seed line");
        return answer;
    }
    const std::time_t now = this->now();
    LiveRow row;
    row.id = newLiveId();
    row.name = starter.name;
    row.nameKey = nameKey(starter.name);
    row.tokenHash = starter.tokenHash;
    row.address = starter.address;
    row.seed = *sofar.seed;
    row.started = utcTimestamp(now);
    row.startedAt = row.heardAt = now;
    row.lines = static_cast<std::int64_t>(lines.size());
    row.bytes = bytesOf(lines, 0);
    row.lastCheck = sofar.lastCheck;
    row.lastKeyRead = sofar.lastKeyRead;
    // A whole game may come in one request; it then starts out as Ending and skips Playing.
    row.state = sofar.ended ? LiveState::Ending : LiveState::Playing;
    // The names of the former token are moved first, so that startLive() finds them under the
    // present token and does not take the player for someone else.
    if (!starter.formerTokenHash.empty()) store_.moveToken(starter.formerTokenHash, starter.tokenHash);
    // One setting serves twice: as the limit of games for a token and as the limit for an address.
    const LiveCaps caps(settings_.maxGames, settings_.gamesPerPlayer, settings_.gamesPerPlayer);
    switch (store_.startLive(row, lines, caps)) {
        case LiveStart::NameTaken:
            answer.response = errorResponse(403, "the name " + starter.name + " belongs to another player");
            return answer;
        case LiveStart::Full:
            answer.response = retryLater(503, "the server holds as many live games as it will", 60);
            return answer;
        case LiveStart::TokenFull:
            answer.response = retryLater(
                429, "your token has " + std::to_string(caps.perToken) + " live games playing, as many as it may", 60,
                "end one, or try again");
            return answer;
        case LiveStart::AddressFull:
            answer.response = retryLater(
                429, "your address has " + std::to_string(caps.perAddress) + " live games playing, as many as it may",
                60, "end one, or try again");
            return answer;
        case LiveStart::Started: break;
    }
    answer.id = row.id;
    answer.response = jsonResponse(201, "{\"game\":" + jsonString(row.id) + ",\"url\":" +
                                            jsonString(std::string(kPagePrefix) + row.id) +
                                            ",\"confirmed\":" + std::to_string(row.lines) + "}");
    // The lines are still in hand here, so unlike append() this needs no second reading from the
    // store.
    if (sofar.ended) answer.replay = joinedLines(lines);
    return answer;
}

// Works in two stages: the request is checked on its own first, then the row is examined and
// changed inside updateLive(). Sending the same lines twice does no harm, so a player who missed
// an answer can simply send again.
LiveAnswer LiveGames::append(const Request& request) {
    LiveAnswer answer;
    const auto [path, query] = splitTarget(request.target);
    // The path must already be known to begin with the prefix, as it is cut off here unchecked.
    // What remains is held against the form of an id further down.
    const std::string id(path.substr(kApiPrefix.size()));
    answer.id = id;
    const auto params = parseQuery(query);
    if (!params) {
        answer.response = errorResponse(400, "the query cannot be decoded");
        return answer;
    }
    const auto fromText = params->find("from");
    const auto from = fromText == params->end() ? std::nullopt : cli::parseWholeNumber(fromText->second, kMaxJsonInteger);
    // Lines are numbered from 1, so a `from` of 0 is refused like one that is missing or not a
    // number.
    if (!from || *from == 0) {
        answer.response = errorResponse(400, "no first line: add ?from=K, the number of the body's first line");
        return answer;
    }
    std::optional<std::int64_t> reads;
    if (const auto r = params->find("reads"); r != params->end()) {
        const auto n = cli::parseWholeNumber(r->second, kMaxJsonInteger);
        if (!n) {
            answer.response = errorResponse(400, "the reads are not a whole number");
            return answer;
        }
        reads = static_cast<std::int64_t>(*n);
    }
    // The wave the player says it is on: its own claim, shown as such.
    std::optional<std::int64_t> wave;
    if (const auto w = params->find("wave"); w != params->end()) {
        const auto n = cli::parseWholeNumber(w->second, protocol::kMaxLiveWave);
        if (!n || *n == 0) {
            answer.response = errorResponse(400, "the wave is not a whole number from 1 to " +
                                                     std::to_string(protocol::kMaxLiveWave));
            return answer;
        }
        wave = static_cast<std::int64_t>(*n);
    }
    // What the player is doing: a word this server does not know is not
    // passed on (only the server's own words reach a spectator).
    std::string status;
    if (const auto w = params->find("status"); w != params->end() && protocol::liveStatusNamed(w->second))
        status = w->second;
    const auto token = bearerToken(request.authorization);
    if (!token) {
        answer.response =
            errorResponse(400, "no player token: send Authorization: Bearer and 32 lowercase hex digits");
        return answer;
    }
    if (!isLiveId(id)) {
        answer.response = errorResponse(404, "no such live game");
        return answer;
    }
    const auto first = static_cast<std::int64_t>(*from);
    auto split = bodyLines(request.body, first);
    if (auto* refused = std::get_if<Response>(&split)) {
        answer.response = std::move(*refused);
        return answer;
    }
    const auto& lines = std::get<std::vector<std::string>>(split);
    int retryAfter = 0;
    // Counted only once the request is well formed: one refused above uses up none of its
    // address's allowance.
    if (!posts_.allow(request.address, retryAfter)) {
        answer.response = retryLater(429, "too many lines sent from your address", retryAfter);
        return answer;
    }

    const std::string tokenHash = sha256Hex(*token);
    const std::time_t now = this->now();
    std::int64_t heldLines = 0;  // once the end is held: the lines to replay
    const bool found = store_.updateLive(id, [&](LiveRow& row, std::vector<std::string>& added) {
        // The answer is built from nothing on each call, so that if the store runs this function
        // more than once, nothing of an earlier run is left in it.
        answer = LiveAnswer{};
        answer.id = id;
        // The token is compared before the state is looked at, so another player gets the same 403
        // whatever has become of the game.
        if (row.tokenHash != tokenHash) {
            answer.response = errorResponse(403, "this live game is another player's");
            return false;
        }
        if (row.state == LiveState::Abandoned) {
            answer.response = abandonedGone();
            return false;
        }
        if (isOver(row.state)) {
            // The text finish() kept is given again as it was, so a player whose connection broke
            // during the replay still learns how the game ended.
            answer.response = jsonResponse(200, row.answer);
            return false;
        }
        // A post with an empty body gets here too and serves as a sign of life, which keeps
        // sweep() from abandoning a game whose player is only thinking.
        row.heardAt = now;
        const std::string confirmed = std::to_string(row.lines);
        if (row.state == LiveState::Ending) {
            // The end is held; its answer waits for the replay, here again.
            answer.replay = std::string();
            heldLines = row.lines;
            answer.response = jsonResponse(200, "{\"confirmed\":" + confirmed + "}");
            return true;
        }
        if (first > row.lines + 1) {
            answer.response = errorResponse(409, "");
            answer.response.body = "{\"status\":409,\"error\":" +
                                   jsonString("the lines before line " + std::to_string(first) +
                                              " have not come: send from line " + std::to_string(row.lines + 1)) +
                                   ",\"confirmed\":" + confirmed + "}\n";
            return true;
        }
        // Lines already held are passed by: the player may not have seen
        // the answer that confirmed them.
        const auto skip = static_cast<std::size_t>(std::min<std::int64_t>(
            row.lines + 1 - first, static_cast<std::int64_t>(lines.size())));
        // The row carries all that reading on needs, so the earlier lines are neither fetched nor
        // parsed again.
        key_files::LinesSoFar sofar;
        sofar.seed = row.seed;
        sofar.lastCheck = row.lastCheck;
        sofar.lastKeyRead = row.lastKeyRead;
        if (auto bad = readOn(sofar, lines, skip, first)) {
            answer.response = errorResponse(422, *bad);
            return false;
        }
        // The limit is on the whole game, and only new lines are added to the sum: repeated ones
        // were counted when they first came.
        const std::int64_t bytes = row.bytes + bytesOf(lines, skip);
        if (bytes > static_cast<std::int64_t>(protocol::kMaxGame.bytes)) {
            answer.response = tooLarge();
            return false;
        }
        const LiveRow was = row;
        const std::int64_t before = row.lines;
        added.assign(lines.begin() + static_cast<std::ptrdiff_t>(skip), lines.end());
        row.lines += static_cast<std::int64_t>(added.size());
        row.bytes = bytes;
        row.lastCheck = sofar.lastCheck;
        row.lastKeyRead = sofar.lastKeyRead;
        // Reads only go forward: a request that arrives late says less.
        if (reads && *reads > row.reads) row.reads = *reads;
        // Unlike the reads, the wave and the status take the latest word sent, even when the wave
        // is lower; leaving one out keeps what the row had.
        if (wave) row.wave = *wave;
        if (!status.empty()) row.status = status;
        if (sofar.ended) {
            row.state = LiveState::Ending;
            answer.replay = std::string();
            heldLines = row.lines;
        }
        answer.response = jsonResponse(200, "{\"confirmed\":" + std::to_string(row.lines) + "}");
        // A post that changes nothing a spectator sees makes no news, though it still counts for
        // `heardAt`.
        if (!added.empty() || row.reads != was.reads || row.status != was.status || row.wave != was.wave)
            answer.news = LiveNews{id, before + 1, added, row.lines, row.reads, {}, row.status, row.wave};
        return true;
    });
    if (!found) {
        answer = LiveAnswer{};
        answer.id = id;
        answer.response = errorResponse(404, "no such live game");
    }
    // The empty text set above only marks that a replay is due. The recording is fetched here,
    // after the update is done, and goes up to the line count noted inside it.
    if (answer.replay) answer.replay = wholeRecording(id, heldLines);
    return answer;
}

// Looks for a game being played live under another token, with the same seed, whose keys fall on
// the same reads as the first kMinClaimedActs of `played`. The size check also keeps the index
// into `acts` within range below. The first match is returned.
std::optional<LiveRow> LiveGames::playedBy(const GamePlayed& played, const std::string& tokenHash) {
    if (static_cast<std::int64_t>(played.acts.size()) < kMinClaimedActs) return std::nullopt;
    // The lines a player's opening is looked for in: enough for any opening,
    // and bounded.
    constexpr std::int64_t kOpeningLines = 4096;
    for (const LiveRow& r : store_.playingLive(protocol::kMaxLiveListed)) {
        if (r.seed != played.seed || r.tokenHash == tokenHash) continue;
        const key_files::KeyScript script =
            key_files::parseKeyScript(joinedLines(store_.liveLines(r.id, 0, std::min(r.lines, kOpeningLines))));
        // Sorted because binary_search needs it. Only the reads are compared, not the key codes,
        // and further keys in the live game do not matter: acts at reads 12 and 30 match a game
        // with keys at 12, 20 and 30.
        std::vector<long> reads;
        for (const auto& e : script.events) reads.push_back(e.read);
        std::sort(reads.begin(), reads.end());
        bool all = true;
        for (std::int64_t i = 0; i < kMinClaimedActs && all; ++i)
            all = std::binary_search(reads.begin(), reads.end(), static_cast<long>(played.acts[i].read));
        if (all) return r;
    }
    return std::nullopt;
}

// Called with the verdict on a replay that start(), append() or sweep() asked for. The game is
// entered first and the row settled afterwards, so the row can name the stored game.
LiveAnswer LiveGames::finish(const std::string& id, const std::string& recording, const Verdict& verdict) {
    LiveAnswer answer;
    answer.id = id;
    const auto row = store_.liveGame(id);
    if (!row) {
        answer.response = errorResponse(404, "no such live game");
        return answer;
    }
    // A game that is already over is answered from its row, without charging the budget or
    // entering the game once more.
    if (row->state != LiveState::Ending) {
        answer.response = row->state == LiveState::Abandoned ? abandonedGone() : jsonResponse(200, row->answer);
        return answer;
    }
    const std::time_t now = this->now();
    // The end's replay is its token's (its address is not kept), and so is
    // its storage: a live game's end may come from another address than its
    // start.
    if (budget_) budget_->charge("", row->tokenHash, verdict.ticks);
    const GameEntry entry = enterGame(store_, row->name, row->tokenHash, recording, verdict, now, row->started,
                                      budgetsFor(settings_.storage, row->tokenHash, ""));
    // Kept in the row as `answer`, so that append() can repeat it word for word. A refused game of
    // 120 lines gives {"confirmed":120,"ended":true,"refused":"..."}.
    std::string said = "{\"confirmed\":" + std::to_string(row->lines) + ",\"ended\":true,";
    said += entry.stored() ? "\"game\":" + entry.json : "\"refused\":" + jsonString(entry.reason);
    said += "}";
    LiveRow over;
    store_.updateLive(id, [&](LiveRow& r, std::vector<std::string>&) {
        // Two replays of one end (a player's end sent again, or another
        // process's): the first answer stays the answer.
        const bool first = r.state == LiveState::Ending;
        if (first) {
            r.state = entry.stored() ? LiveState::Stored : LiveState::Refused;
            r.storedGame = entry.id;
            r.refusal = entry.reason;
            r.answer = said;
            r.endedAt = now;
        }
        // Copied whether or not this call settled the game, so the answer and the news below tell
        // what the row holds, not what this replay found.
        over = r;
        return first;
    });
    answer.response = over.state == LiveState::Abandoned ? abandonedGone() : jsonResponse(200, over.answer);
    // The end's news brings no lines: after 120 lines it begins at 121 and its total stays 120.
    // The status is empty and the wave 0, as what the player said is not told over its end.
    if (isOver(over.state)) answer.news = LiveNews{id, over.lines + 1, {}, over.lines, over.reads, endEvent(over), {}, 0};
    return answer;
}

// `waves` is left out while it is 0: append() refuses a wave of 0, so 0 means the player has named
// none.
Response LiveGames::list() {
    std::string body = "[";
    for (const LiveRow& r : store_.playingLive(protocol::kMaxLiveListed)) {
        if (body.size() > 1) body += ',';
        body += "{\"game\":" + jsonString(r.id) + ",\"name\":" + jsonString(r.name) +
                ",\"seed\":" + std::to_string(r.seed) + ",\"lines\":" + std::to_string(r.lines) +
                ",\"reads\":" + std::to_string(r.reads) + (r.wave > 0 ? ",\"waves\":" + std::to_string(r.wave) : "") +
                ",\"started\":" + jsonString(r.started) +
                ",\"url\":" + jsonString(std::string(kPagePrefix) + r.id) + "}";
    }
    body += ']';
    return jsonResponse(200, std::move(body));
}

bool LiveGames::exists(const std::string& id) { return isLiveId(id) && store_.liveGame(id).has_value(); }

// `after` is the number of lines the spectator already has, so 0 asks for the game from its
// beginning. Nothing is returned for a malformed or unknown id.
std::optional<LiveNews> LiveGames::since(const std::string& id, std::int64_t after) {
    if (!isLiveId(id)) return std::nullopt;
    const auto row = store_.liveGame(id);
    if (!row) return std::nullopt;
    LiveNews news;
    news.id = id;
    news.from = after + 1;
    // The row was read first: these lines are all it counts, or fewer when
    // it has been forgotten since.
    news.lines = store_.liveLines(id, after, row->lines);
    news.total = after + static_cast<std::int64_t>(news.lines.size());
    news.reads = row->reads;
    // What the player said is told while it plays, not over its end.
    if (!isOver(row->state)) {
        news.status = row->status;
        news.wave = row->wave;
    }
    // The end is told only when these lines reach the row's count. With `after` 100 and 105 lines
    // in the row, five lines read make 105 and the end may follow; with only three read, the total
    // is 103 and it is held back.
    if (news.total == row->lines) news.end = endEvent(*row);
    return news;
}

LiveGames::Sweep LiveGames::sweep() {
    Sweep sweep;
    const std::time_t now = this->now();
    const std::int64_t abandonBefore = now - settings_.abandonSeconds;
    const std::int64_t replayBefore = now - kReplayAgainSeconds;
    // The later of the two limits gives the wider list, and each game is then held against the
    // limit for its own state. If the limits lie 120 and 60 seconds back, a Playing game silent
    // for 90 is listed but left alone.
    for (const std::string& id : store_.quietLive(std::max(abandonBefore, replayBefore))) {
        std::optional<std::int64_t> replay;  // the lines of a game to replay again
        // State and time are tested again on the row itself, since the player may have sent
        // something after the list was made.
        store_.updateLive(id, [&](LiveRow& row, std::vector<std::string>&) {
            if (row.state == LiveState::Playing && row.heardAt < abandonBefore) {
                row.state = LiveState::Abandoned;
                row.endedAt = now;
                sweep.abandoned.push_back(LiveNews{id, row.lines + 1, {}, row.lines, row.reads, endEvent(row), {}, 0});
                return true;
            }
            if (row.state == LiveState::Ending && row.heardAt < replayBefore) {
                // Not again before the same time has passed.
                row.heardAt = now;
                replay = row.lines;
                return true;
            }
            return false;
        });
        if (replay) sweep.replays.emplace_back(id, wholeRecording(id, *replay));
    }
    store_.forgetLive(now - settings_.keepSeconds);
    return sweep;
}

std::unique_ptr<LiveListener> LiveGames::listen(std::function<void(const std::string&)> heard,
                                                std::function<void()> resync) {
    return store_.listenLive(std::move(heard), std::move(resync));
}

// A quarter of the abandon time, kept between 1 and 30 seconds: 20 gives 5, 600 gives 30, and 2
// would give 0 but is raised to 1, so the wait is never zero.
int LiveGames::sweepSeconds() const { return std::clamp(settings_.abandonSeconds / 4, 1, 30); }

std::string LiveGames::wholeRecording(const std::string& id, std::int64_t lines) {
    return joinedLines(store_.liveLines(id, 0, lines));
}

}  // namespace server
