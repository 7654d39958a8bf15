/*
 * Answers the server's requests from the store, the live games and the site's files. answer()
 * calls the handler of the row a request was routed to; uploads go another way, through admit()
 * and then store() once there is a verdict. The table handlers share one path: the query is read
 * into a Table, the store gives the rows, and these become JSON or a page. Two tables asked for as
 * JSON are also kept in memory under keptMutex_, and each is good only while the store's games
 * version is the one it was made at.
 */
#include "server/service.h"

#include <algorithm>
#include <cstdio>

#include "cli/daily_seed.h"
#include "cli/whole_number.h"
#include "protocol/limits.h"
#include "server/game_entry.h"
#include "server/game_story.h"
#include "server/named_player.h"
#include "server/player_name.h"
#include "server/sha256.h"
#include "server/table_cursor.h"
#include "server/text.h"
#include "server/verifier.h"

namespace server {
namespace {

Response html(std::string body) {
    Response r;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(body);
    // no-cache lets a browser store the page but makes it ask again before each reuse.
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

// A table's query from ?seed=N|?day=YYYY-MM-DD and &page=K or &after=KEY
// (and &from=N, the place of its first game, which the page's own links
// carry), or why it is bad.
struct Table {
    TableQuery query;
    // Set only for ?day=, and query.seed is then set as well. Code that tells a day's table from a
    // seed's must test the day first.
    std::optional<std::string> day;
    int page = 1;  // 0: read from where a page ended
    // Counted from 1. Unset when the table is read by after= without from=, and the places are
    // then unknown.
    std::optional<std::int64_t> from;
    // The query's part that says which table, for the next page's address:
    // "seed=N&", "day=...&" or nothing.
    std::string here;
};
// Refuses parameters that exclude each other and gives the words for a 400 as the string. from= is
// looked at only beside after=; with a page the place is worked out instead.
std::variant<Table, std::string> readTableQuery(std::string_view queryText) {
    const auto params = parseQuery(queryText);
    if (!params) return std::string("the query cannot be decoded");
    Table t;
    const auto seed = params->find("seed");
    const auto day = params->find("day");
    const auto page = params->find("page");
    const auto after = params->find("after");
    const auto from = params->find("from");
    if (seed != params->end() && day != params->end()) return std::string("give a seed or a day, not both");
    if (seed != params->end()) {
        // The bound is the largest 32-bit value, so the cast below loses nothing.
        const auto n = cli::parseWholeNumber(seed->second, 4294967295u);
        if (!n) return std::string("the seed is not a number from 0 to 4294967295");
        t.query.seed = static_cast<std::uint32_t>(*n);
        t.here = "seed=" + std::to_string(*n) + "&";
    }
    if (day != params->end()) {
        const auto date = cli::parseDate(day->second);
        if (!date) return std::string("the day is not a date YYYY-MM-DD");
        const std::int64_t days = cli::daysSinceEpoch(*date);
        t.query.seed = cli::dailySeed(*date);
        t.query.firstDay = cli::dateText(*date);
        // The day after the one asked for: day=2024-03-01 gives 2024-03-01 and 2024-03-02. The cap
        // keeps the sum from going past day number 2932896.
        t.query.lastDay = cli::dateText(cli::dateOfDay(std::min<std::int64_t>(days + 1, 2932896)));
        t.day = t.query.firstDay;
        t.here = "day=" + *t.day + "&";
    }
    if (page != params->end() && after != params->end()) return std::string("give a page or after=, not both");
    if (page != params->end()) {
        const auto n = cli::parseWholeNumber(page->second, protocol::kMaxJsonInteger);
        if (!n || *n == 0) return "the page is not a number from 1 to " + std::to_string(protocol::kMaxTablePage);
        // Checked on the wide number, before it is narrowed to int. Deeper pages must be read by
        // cursor, which needs no offset.
        if (*n > protocol::kMaxTablePage)
            return "pages past " + std::to_string(protocol::kMaxTablePage) +
                   " are read from where the page before ended: follow its Link rel=\"next\""
                   " (after=WAVES,SUBMITTED,GAME of its last game)";
        t.page = static_cast<int>(*n);
    }
    if (after != params->end()) {
        t.query.after = parseCursor(after->second);
        if (!t.query.after)
            return std::string("after= is not WAVES,SUBMITTED,GAME of a game, as a page's Link rel=\"next\" gives it");
        // Page 0 marks a read by cursor. It keeps the offset at 0, keeps the answer out of the
        // kept tables and tells tablePage() that no earlier page is known.
        t.page = 0;
        if (from != params->end()) {
            const auto n = cli::parseWholeNumber(from->second, protocol::kMaxJsonInteger);
            if (!n || *n == 0) return std::string("from= is not a place in the table");
            t.from = static_cast<std::int64_t>(*n);
        }
    } else {
        // If a page held 50 games, page 3 would start at place 101, with an offset of 100 below.
        // Widened before multiplying, so that the product is not worked out in int.
        t.from = static_cast<std::int64_t>(t.page - 1) * protocol::kGamesPerPage + 1;
    }
    t.query.limit = protocol::kGamesPerPage;
    t.query.offset = t.page > 1 ? static_cast<std::int64_t>(t.page - 1) * protocol::kGamesPerPage : 0;
    return t;
}

// The next page's address, when this one is full.
std::optional<std::string> nextPage(std::string_view path, const Table& t, const std::vector<GameRow>& rows,
                                    bool withPlace) {
    // Only the count of rows is looked at, so a last page that happens to be full also gets a next
    // address, and that one gives an empty table.
    if (rows.size() != static_cast<std::size_t>(protocol::kGamesPerPage)) return std::nullopt;
    std::string next = std::string(path) + "?" + t.here + "after=" + cursorText(keyOf(rows.back()));
    // The place moves on by a page's worth. Only the HTML page asks for it; the JSON link leaves
    // it out.
    if (withPlace && t.from) next += "&from=" + std::to_string(*t.from + protocol::kGamesPerPage);
    return next;
}

Response tableJson(std::string_view path, const Table& t, const std::vector<GameRow>& rows) {
    std::string body = "[";
    for (const GameRow& g : rows) {
        // Longer than the opening bracket means that a game is already there, so no comma comes
        // before the first.
        if (body.size() > 1) body += ',';
        body += gameJson(g);
    }
    body += ']';
    Response r = jsonResponse(200, std::move(body));
    if (const auto next = nextPage(path, t, rows, false)) r.headers.emplace_back("Link", "<" + *next + ">; rel=\"next\"");
    return r;
}

// The tables asked for most, kept in memory: the first page of all games
// (0), and of today's (1), and which of its tables the slot holds; -1 for
// any other.
int keptSlot(const Table& t, std::string& which, std::time_t now) {
    // Also turns away reads by cursor, whose page is 0.
    if (t.page != 1) return -1;
    if (!t.query.seed) {
        which.clear();
        return 0;
    }
    // Today is worked out on each call, so when the date changes yesterday's table no longer has a
    // slot, and the new day's name in `which` no longer matches what slot 1 holds. A table asked
    // for by seed gets no slot, even if it is today's seed.
    if (t.day && *t.day == cli::dateText(cli::utcDate(now))) {
        which = *t.day;
        return 1;
    }
    return -1;
}

// A player's name from its path's part: %XX decoded, a + kept as it is.
std::optional<std::string> nameInPath(std::string_view part) {
    std::string text;
    // A plus is escaped first, so percentDecode meets none and has only %XX to undo: "a+b" goes in
    // as "a%2Bb" and comes out as "a+b".
    for (const char c : part) text += c == '+' ? std::string("%2B") : std::string(1, c);
    auto name = percentDecode(text);
    // An empty text from nameProblem means that the name has no problem. A name that cannot be
    // decoded and one that is not allowed are refused alike.
    if (!name || !nameProblem(*name).empty()) return std::nullopt;
    return name;
}

// A player's table, from the name ending its address and the query (which
// names no seed or day), or the words of its refusal.
std::variant<Table, std::string> readPlayerTable(std::string_view namePart, std::string_view queryText) {
    const auto name = nameInPath(namePart);
    if (!name) return std::string("the address does not end in a player's name");
    auto read = readTableQuery(queryText);
    if (std::holds_alternative<std::string>(read)) return read;
    // A reference into `read`, so the player set below is part of what is returned.
    Table& t = std::get<Table>(read);
    // A day sets the seed too, so this one test refuses both.
    if (t.query.seed) return std::string("a player's games are all of them: give no seed or day");
    t.query.player = *name;
    return read;
}

constexpr const char* kPageHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<link rel=\"stylesheet\" href=\"/tenlanes-page.css\">\n";

// A table as a page of HTML, each name a link to the player's games.
Response tablePage(std::string_view path, const std::string& title, const Table& t, const std::vector<GameRow>& rows,
                   std::time_t now) {
    const std::string today = cli::dateText(cli::utcDate(now));
    std::string page = kPageHead;
    page += "<title>Ten Lanes: " + htmlEscape(title) + "</title>\n</head>\n<body>\n<main class=\"scores\">\n";
    page += "<h1>" + htmlEscape(title) + "</h1>\n";
    page += "<p><a href=\"/scores\">All games</a> · <a href=\"/scores?day=" + today + "\">Today's game</a> · "
            "<a href=\"/\">Play</a></p>\n";
    if (rows.empty()) {
        page += "<p>No games scored yet</p>\n";
    } else {
        page += "<table>\n<thead><tr><th>#</th><th>Name</th><th>Waves</th><th>Seed</th><th>Submitted</th>"
                "<th></th></tr></thead>\n<tbody>\n";
        // A copy to count up with: t.from must keep the first row's place, since nextPage() adds a
        // whole page to it. Without a place the column is left blank.
        std::optional<std::int64_t> place = t.from;
        for (const GameRow& g : rows) {
            const std::string id = std::to_string(g.id);
            page += "<tr><td>" + (place ? std::to_string((*place)++) : std::string()) + "</td><td><a href=\"/players/" +
                    percentEncode(g.name) + "\">" + htmlEscape(g.name) + "</a></td><td>" + std::to_string(g.waves) +
                    "</td><td>" + std::to_string(g.seed) + "</td><td>" + htmlEscape(g.submitted) +
                    "</td><td><a href=\"/games/" + id + "\">Watch</a></td></tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    page += "<p>";
    const std::string base = std::string(path) + "?" + htmlEscape(t.here);
    // Shown only for numbered pages past the first. A page read by cursor cannot tell where the
    // one before it began, so it gets a link to the first page instead.
    if (t.page > 1) page += "<a href=\"" + base + "page=" + std::to_string(t.page - 1) + "\">Earlier page</a> ";
    // `here` ends in "&" for a parameter to follow; with none to follow the last character is
    // dropped, so "seed=7&" becomes "?seed=7".
    if (t.page == 0) page += "<a href=\"" + std::string(path) + (t.here.empty() ? "" : "?" + htmlEscape(t.here.substr(0, t.here.size() - 1))) + "\">First page</a> ";
    // Escaped as a whole, because the address holds "&" between its parameters.
    if (const auto next = nextPage(path, t, rows, true))
        page += "<a href=\"" + htmlEscape(*next) + "\">Next page</a>";
    page += "</p>\n</main>\n</body>\n</html>\n";
    return html(std::move(page));
}

}  // namespace

// Adds the closing newline itself, so callers pass the bare JSON.
Response jsonResponse(int status, std::string body) {
    Response r;
    r.status = status;
    r.contentType = "application/json";
    r.body = std::move(body);
    r.body += '\n';
    r.headers.emplace_back("Cache-Control", "no-cache");
    return r;
}

// The message goes out in the body as JSON and is also kept plain in `reason`. no-store keeps
// caches from holding an error that may be gone by the next request.
Response errorResponse(int status, std::string_view message) {
    Response r;
    r.status = status;
    r.contentType = "application/json";
    r.body = "{\"status\":" + std::to_string(status) + ",\"error\":" + jsonString(message) + "}\n";
    r.reason = std::string(message);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

Response retryLater(int status, std::string_view what, int seconds, std::string_view again) {
    // Never tells a client to come back in 0 seconds. The words and the Retry-After header use the
    // same number: with "try again" as `again`, a 0 gives "try again in 1 second" and a header of
    // 1.
    seconds = std::max(seconds, 1);
    Response r = errorResponse(status, std::string(what) + "; " + std::string(again) + " in " + std::to_string(seconds) +
                                           (seconds == 1 ? " second" : " seconds"));
    r.headers.emplace_back("Retry-After", std::to_string(seconds));
    return r;
}

Service::Service(Store& store, std::unique_ptr<SiteFiles> site, int uploadsPerMinute, LiveGames& live,
                 ReplayBudget* budget)
    : store_(store), site_(std::move(site)), uploads_(uploadsPerMinute), live_(live), budget_(budget) {}

// Gives either the Upload that store() later needs or the answer that refuses the request.
std::variant<Upload, Response> Service::admit(const Request& request) {
    return admitPlayer(request, uploads_, "too many uploads from your address", budget_);
}

Response Service::store(const Upload& upload, const std::string& recording, const Verdict& verdict) {
    // Charged before anything can return, so a replay that ends in a refusal is paid for as well.
    // Without a budget nothing is charged.
    if (budget_) budget_->charge(upload.address, upload.tokenHash, verdict.ticks);
    // Done ahead of the checks below, so the move stands even when this upload is then refused.
    if (!upload.formerTokenHash.empty()) store_.moveToken(upload.formerTokenHash, upload.tokenHash);
    if (verdict.accepted)
        if (const auto live = live_.playedBy(verdict.played(), upload.tokenHash))
            return errorResponse(409, "this game begins as the game " + live->name + " is playing (/live/" + live->id +
                                          "): it is theirs");
    const GameEntry entry = enterGame(store_, upload.name, upload.tokenHash, recording, verdict, now(), std::nullopt,
                                      budgetsFor(storage, upload.tokenHash, upload.address));
    // Handled apart from the other refusals because it carries the seconds to wait, which
    // errorResponse() has no place for.
    if (entry.status == 429) return retryLater(429, entry.reason, entry.retryAfter);
    if (!entry.stored()) return errorResponse(entry.status, entry.reason);
    return jsonResponse(entry.status, entry.json);
}

int Service::keyOldNames(int most) {
    return store_.keyNames(most, [](const std::string& name) { return nameKey(name); });
}

Response Service::answer(const Request& request, const Routed& routed) {
    if (!routed.route) return routed.refusal;
    // Rows served in any way but Way::Answer have a null handler. Calling through it would be
    // undefined behaviour, so such a request gets a 500 here.
    if (!routed.route->handler) return errorResponse(500, "the server failed to answer; try again later");
    return (this->*routed.route->handler)(request, routed.match);
}

Response Service::answer(const Request& request) {
    // Routes by the path alone; the query stays in request.target, where the handlers read it.
    return answer(request, routeOf(request.method, splitTarget(request.target).first));
}

Response Service::liveList(const Request&, const RouteMatch&) { return live_.list(); }

Response Service::game(const Request&, const RouteMatch& match) {
    const auto g = store_.game(match.game);
    if (!g) return errorResponse(404, "no such game");
    return jsonResponse(200, gameJson(*g));
}

Response Service::recording(const Request&, const RouteMatch& match) {
    auto text = store_.recording(match.game);
    if (!text) return errorResponse(404, "no such game");
    Response r;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(*text);
    // A day, in seconds. Shared caches may keep it too, so a change to a stored recording could go
    // unseen for that long.
    r.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return r;
}

// The game with what its replay saw: "story" is null for a game stored
// before stories were kept.
Response Service::story(const Request&, const RouteMatch& match) {
    const auto g = store_.game(match.game);
    if (!g) return errorResponse(404, "no such game");
    const auto line = store_.story(match.game);
    // A stored line that gives no story is told as null, just like a missing one.
    const auto told = line ? parseStoryLine(*line) : std::nullopt;
    std::string json = gameJson(*g);
    // Takes off the closing brace so that the story can be added as one more field: {"a":1}
    // becomes {"a":1,"story":null}. This relies on gameJson() ending in the brace, with no newline
    // after it.
    json.pop_back();
    json += ",\"story\":" + (told ? storyJson(*told) : std::string("null")) + "}";
    return jsonResponse(200, std::move(json));
}

// Serves the paths below a game that no other row names. Without it they would fall through to the
// "*" row and be looked up as site files.
Response Service::noSuchAddress(const Request&, const RouteMatch&) { return errorResponse(404, "no such address"); }

// Both kinds of watching address get the same index.html. The request's ifNoneMatch is passed on
// with it, and without a site the answer is a 404.
Response Service::watchingPage(const Request& request) {
    if (site_)
        if (auto page = site_->serve("/index.html", request.ifNoneMatch)) return std::move(*page);
    return errorResponse(404, "this server has no page to watch games with");
}

Response Service::gamePage(const Request& request, const RouteMatch& match) {
    // Looked up only to answer 404 for an unknown game; the game itself is not put into the page.
    if (!store_.game(match.game)) return errorResponse(404, "no such game");
    return watchingPage(request);
}

Response Service::livePage(const Request& request, const RouteMatch& match) {
    if (!live_.exists(match.live)) return errorResponse(404, "no such live game");
    return watchingPage(request);
}

Response Service::siteFile(const Request& request, const RouteMatch&) {
    const std::string path(splitTarget(request.target).first);
    // A path with a percent sign is never looked up, so no file is found under an encoded name.
    if (site_ && path.find('%') == std::string::npos) {
        // The exact path is tried first. After that "/games/app.js" is tried as "/app.js": cutting
        // one character less than the folder's length keeps the slash. A path with a further slash
        // after the folder is not tried again.
        if (auto file = site_->serve(path, request.ifNoneMatch)) return std::move(*file);
        // The page at /games/ID or /live/ID names its script, style and
        // program beside it, as it does at the site's top: they are the
        // same files.
        for (const std::string_view folder : {"/games/", "/live/"})
            if (path.starts_with(folder) && path.find('/', folder.size()) == std::string::npos)
                if (auto file = site_->serve(path.substr(folder.size() - 1), request.ifNoneMatch))
                    return std::move(*file);
    }
    // Reached when there is no site, or when the site gave nothing for "/": a bare page that still
    // leads to the tables.
    if (path == "/") {
        return html(std::string(kPageHead) +
                    "<title>Ten Lanes</title>\n</head>\n<body>\n<h1>Ten Lanes</h1>\n"
                    "<p><a href=\"/scores\">All games</a></p>\n</body>\n</html>\n");
    }
    return errorResponse(404, "no such address");
}

// Gives the slot's answer if it is for the same table and version, and otherwise makes a new one
// with the lock released. Two requests may therefore make the same table at once, and the last to
// finish fills the slot. If that one carries an older version, the next request finds the mismatch
// and makes it again.
Response Service::kept(KeptTable& slot, const std::string& which, const std::function<Response()>& make) {
    const std::uint64_t version = store_.gamesVersion();
    {
        std::lock_guard lock(keptMutex_);
        if (slot.answer && slot.which == which && slot.version == version) return *slot.answer;
    }
    // Made from the store as it stands at `version` or later: a game stored
    // meanwhile moves the version on, and the next request makes it again.
    auto answer = std::make_shared<const Response>(make());
    std::lock_guard lock(keptMutex_);
    slot = KeptTable{which, version, answer};
    return *answer;
}

// Looks for a kept answer without ever making one, so it reads no table from the store, only the
// version. Null means that the request must be answered the usual way; a bad query gives null too,
// and its 400 comes from scoresJson().
std::shared_ptr<const Response> Service::keptAnswer(const Request& request, const Routed& routed) {
    if (!routed.route || routed.route->handler != &Service::scoresJson) return nullptr;
    const auto read = readTableQuery(splitTarget(request.target).second);
    const Table* t = std::get_if<Table>(&read);
    std::string which;
    const int slot = t ? keptSlot(*t, which, now()) : -1;
    if (slot < 0) return nullptr;
    const std::uint64_t version = store_.gamesVersion();
    std::lock_guard lock(keptMutex_);
    const KeptTable& k = kept_[slot];
    // The same three tests as in kept(). The pointer is shared, so the answer lives on for the
    // caller even if the slot is filled anew meanwhile.
    if (k.answer && k.which == which && k.version == version) return k.answer;
    return nullptr;
}

Response Service::scoresJson(const Request& request, const RouteMatch&) {
    const auto [path, queryText] = splitTarget(request.target);
    const auto read = readTableQuery(queryText);
    if (const auto* problem = std::get_if<std::string>(&read)) return errorResponse(400, *problem);
    const Table& t = std::get<Table>(read);
    // Holds references to locals, which is sound because it is called before this method returns,
    // by kept() or directly.
    const auto make = [&, path = path] { return tableJson(path, t, store_.table(t.query)); };
    std::string which;
    if (const int slot = keptSlot(t, which, now()); slot >= 0) return kept(kept_[slot], which, make);
    return make();
}

Response Service::playerJson(const Request& request, const RouteMatch& match) {
    const auto [path, queryText] = splitTarget(request.target);
    const auto read = readPlayerTable(match.rest, queryText);
    if (const auto* problem = std::get_if<std::string>(&read)) return errorResponse(400, *problem);
    const Table& t = std::get<Table>(read);
    // Read from the store each time: the kept slots say nothing of a player, so a player's table
    // must not go through keptSlot().
    return tableJson(path, t, store_.table(t.query));
}

Response Service::scoresPage(const Request& request, const RouteMatch&) {
    const auto [path, queryText] = splitTarget(request.target);
    const auto read = readTableQuery(queryText);
    if (const auto* problem = std::get_if<std::string>(&read)) return errorResponse(400, *problem);
    const Table& t = std::get<Table>(read);
    std::string title;
    // The day comes first because its table has a seed as well; the other way round every day
    // would be titled as a seed.
    if (t.day)
        title = "The game of " + *t.day + " (seed " + std::to_string(*t.query.seed) + ")";
    else if (t.query.seed)
        title = "Games of seed " + std::to_string(*t.query.seed);
    else
        title = "All games";
    return tablePage(path, title, t, store_.table(t.query), now());
}

Response Service::playerPage(const Request& request, const RouteMatch& match) {
    const auto [path, queryText] = splitTarget(request.target);
    const auto read = readPlayerTable(match.rest, queryText);
    if (const auto* problem = std::get_if<std::string>(&read)) return errorResponse(400, *problem);
    const Table& t = std::get<Table>(read);
    // readPlayerTable() has set the player whenever it gives a Table, so the name is there to be
    // read.
    return tablePage(path, "Games of " + *t.query.player, t, store_.table(t.query), now());
}

Response Service::daily(const Request& request, const RouteMatch&) {
    const auto params = parseQuery(splitTarget(request.target).second);
    if (!params) return errorResponse(400, "the query cannot be decoded");
    // Today unless a day is given. The answer is worked out from the date alone, so it works for
    // any day that parses, whether or not games were played on it.
    cli::Date date = cli::utcDate(now());
    if (const auto day = params->find("day"); day != params->end()) {
        const auto given = cli::parseDate(day->second);
        if (!given) return errorResponse(400, "the day is not a date YYYY-MM-DD");
        date = *given;
    }
    return jsonResponse(200, "{\"day\":" + jsonString(cli::dateText(date)) + ",\"seed\":" +
                         std::to_string(cli::dailySeed(date)) + "}");
}

}  // namespace server
