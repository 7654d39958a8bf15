// Where the games are kept, behind one small interface: an SQLite file for a
// server alone on its machine, PostgreSQL for several servers sharing one
// store. Both create and migrate their own schema (a version number in the
// store) and use prepared statements only. Every call blocks: the server
// makes them from threads of their own, never from the network's.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct GameRow {
    std::int64_t id = 0;
    std::string name;
    int waves = 0;
    std::uint32_t seed = 0;
    std::string day;        // "YYYY-MM-DD", the UTC date it was submitted
    std::string submitted;  // "YYYY-MM-DDTHH:MM:SSZ"
};

// A stored game that a new one may continue: one found by its anchor.
struct StoredPrefix {
    std::int64_t id = 0;
    std::string name;
    std::string tokenHash;  // its player's
    std::int64_t acts = 0;
    std::string identity;
    std::string submitted;
};

// The bytes of recordings one player (or one address) may have stored in
// a day (UTC): `who` names it ("token HASH", "address ADDR").
struct StorageBudget {
    std::string who;
    std::int64_t bytesADay = 0;
};

struct NewGame {
    std::string name;
    std::string nameKey;    // player_name.h: names of one key have one owner
    std::string tokenHash;  // SHA-256 of the player's token
    std::string gameHash;   // of its text: what told games apart before identities
    // The game played (game_played.h): the same identity twice is one entry.
    std::string identity;
    std::int64_t acts = 0;
    std::optional<int> anchorLevel;  // none: too short to be continued
    std::string anchorHash;
    // Its prefixes at the anchors' levels it reaches, to find the stored
    // games it continues by (and kept, for the games that may begin with
    // it); and its prefixes at any counts of acts, to tell whether it does.
    std::vector<std::pair<int, std::string>> anchorsWithin;
    std::function<std::vector<std::string>(const std::vector<std::int64_t>&)> prefixes;
    // A game shared while it was played is its player's from its first line
    // ("YYYY-MM-DDTHH:MM:SSZ"): another's copy stored since then, the same
    // game or one it continues, is given to it.
    std::optional<std::string> claimedSince;
    // Stored (or taking an entry) only within each; the recording's bytes
    // count towards them all for its day.
    std::vector<StorageBudget> budgets;
    std::string recording;
    int waves = 0;
    std::uint32_t seed = 0;
    std::string day;
    std::string submitted;
};

struct AddResult {
    // Replaced: it continues a game of the same token's, whose entry it took.
    // ContinuesAnother: it continues another player's game (`game`), and is
    // not stored. BeginsAnother: half its acts or more (its prefix at the
    // largest power of two) are the first of another player's game.
    // OverBudget: storing it would pass `overBudget`'s bytes for the day.
    enum class Kind { Added, AlreadyStored, NameTaken, Replaced, ContinuesAnother, BeginsAnother, OverBudget };
    Kind kind = Kind::Added;
    GameRow game;           // Added, AlreadyStored, Replaced, ContinuesAnother
    std::int64_t place = 0;  // in the table of all games, from 1
    std::string overBudget;  // OverBudget: the budget's `who`
};

// Where a game stands in a table's order: most waves first, then the
// earliest submitted, then the lowest id. Every game's key is its own.
struct TableKey {
    int waves = 0;
    std::string submitted;
    std::int64_t id = 0;
    bool operator==(const TableKey&) const = default;
};
TableKey keyOf(const GameRow& game);
// Whether `a` comes before `b` in every table.
bool ranksBefore(const TableKey& a, const TableKey& b);

// Which games a table shows, in the order of their keys. A page is read by
// key from its index, whatever the table holds: the games after `after`
// (the last key of the page before), `limit` of them. `offset` games are
// read and passed over first: its cost is its rows, so callers keep it small.
struct TableQuery {
    std::optional<std::uint32_t> seed;
    // With a seed: only games submitted on these days (inclusive, at most
    // kMaxTableDays of them).
    std::optional<std::string> firstDay, lastDay;
    // Only this player's games (a seed, if given, is not asked with it).
    std::optional<std::string> player;
    std::optional<TableKey> after;
    std::int64_t offset = 0;
    int limit = 50;
};
inline constexpr int kMaxTableDays = 31;

// A game shared while it is played: its recording's lines as they come,
// numbered from 1, and how it ended.
enum class LiveState {
    Playing,
    Ending,     // its end line is held; its replay has not answered yet
    Stored,     // replayed and put in the table of games
    Refused,    // replayed and refused
    Abandoned,  // its player went quiet before its end
};

struct LiveRow {
    std::string id;  // 16 lowercase hex digits
    std::string name;
    std::string nameKey;  // what startLive compares it by; not kept
    std::string address;  // whose start it was, for LiveCaps; kept, not read back
    std::string tokenHash;
    std::uint32_t seed = 0;
    std::string started;             // "YYYY-MM-DDTHH:MM:SSZ"
    std::int64_t startedAt = 0;      // seconds since 1970, as the rest
    std::int64_t heardAt = 0;        // the player's last request
    std::int64_t lines = 0;          // held
    std::int64_t bytes = 0;          // of the lines held, a line end each
    std::int64_t reads = 0;          // the player's reads so far
    // What the recording's reader needs of the lines held to check the next.
    std::int64_t lastCheck = 0;
    std::int64_t lastKeyRead = 0;
    LiveState state = LiveState::Playing;
    std::int64_t endedAt = 0;        // Stored, Refused, Abandoned
    std::int64_t storedGame = 0;     // Stored: its id in the table of games
    std::string refusal;             // Refused: the replay's reason
    std::string answer;              // the answer to the player's end, sent again as it was
    // What its player last said beside the lines (never a line of them): the
    // wave it is on (0: not said yet) and what it is doing (a word of
    // protocol/live_status.h; empty: not said yet).
    std::int64_t wave = 0;
    std::string status;
};

enum class LiveStart { Started, NameTaken, Full, TokenFull, AddressFull };

// The live games playing or ending at once: in all, of one token, and
// started from one address.
struct LiveCaps {
    LiveCaps(int all, int perToken = std::numeric_limits<int>::max(), int perAddress = std::numeric_limits<int>::max())
        : all(all), perToken(perToken), perAddress(perAddress) {}
    int all, perToken, perAddress;
};

// Changes a live game within one transaction: it sees the row as it stands,
// no other change between, and may move its fields on and add lines after
// those held (row.lines counts them in). False leaves the game as it was.
using LiveUpdate = std::function<bool(LiveRow& row, std::vector<std::string>& added)>;

// Hears other processes' news of live games ("ID LINES READS", then " WAVE
// STATUS" once its player has said either, with " end" once a game is over:
// livePayload) until it is destroyed.
class LiveListener {
public:
    virtual ~LiveListener() = default;
};

class Store {
public:
    virtual ~Store() = default;
    // A name belongs to the token whose new game first claimed it: a game
    // is refused (NameTaken) when a name of its name's key, or its name
    // itself, is another token's; a game already stored (the same game
    // hash) stays the one entry it is and claims nothing. Names held before
    // they were keyed keep their owners, even two that now have one key:
    // each owner keeps its own, and a new name of that key is nobody's.
    virtual AddResult addGame(const NewGame& game) = 0;
    // Names held before names had keys given theirs, at most `most` of them
    // at a time: how many were. The server calls it in the background until
    // none is left, so that a large store's migration takes no time at its
    // start; until then a name is compared with those not yet keyed by
    // itself alone.
    virtual int keyNames(int most, const std::function<std::string(const std::string&)>& keyOf) = 0;
    // The names, and the live games playing, of the token whose hash is
    // `from` become the token's whose hash is `to`: a player's token from
    // before tokens were per server gives way to this server's own.
    virtual void moveToken(const std::string& from, const std::string& to) = 0;
    virtual std::vector<GameRow> table(const TableQuery& query) = 0;
    virtual std::optional<GameRow> game(std::int64_t id) = 0;
    virtual std::optional<std::string> recording(std::int64_t id) = 0;
    virtual std::int64_t gameCount() = 0;
    // What the replay saw of a stored game (game_story.h's line), kept the
    // first time only: a game stored before stories were kept gets its own
    // when it is sent again. An entry that another recording takes
    // (AddResult::Replaced) loses the story of the one it held.
    virtual void keepStory(std::int64_t game, const std::string& story) = 0;
    virtual std::optional<std::string> story(std::int64_t game) = 0;
    // A number that moves on whenever a game is stored, by this process or,
    // for a store several share, by any (heard soon after): what a table
    // kept in memory was made at.
    virtual std::uint64_t gamesVersion() = 0;

    // Games stored before games had identities, oldest first, a few at a
    // time: their ids and recordings, to be replayed in the background.
    virtual std::vector<std::pair<std::int64_t, std::string>> gamesWithoutIdentity(int limit) = 0;
    // One of them given its game played (`played`, as describePlayed fills
    // it in): from then on it is told apart as new games are. Without one
    // (it no longer replays), or when its game is already another entry's,
    // it stays as it is and is not offered again.
    virtual void setPlayed(std::int64_t id, const NewGame* played) = 0;

    // A new live game with its first lines, unless its name belongs to
    // another token or as many games as `caps` allow are still playing or
    // ending (in all, of its token, or from its address).
    virtual LiveStart startLive(const LiveRow& row, const std::vector<std::string>& lines, LiveCaps caps) = 0;
    // False when there is no such game. Lines numbers are each game's key:
    // no line is ever held twice, nor a number skipped.
    virtual bool updateLive(const std::string& id, const LiveUpdate& update) = 0;
    virtual std::optional<LiveRow> liveGame(const std::string& id) = 0;
    // The lines numbered after `after`, up to `through`.
    virtual std::vector<std::string> liveLines(const std::string& id, std::int64_t after, std::int64_t through) = 0;
    // The games playing, best wave first (the wave their players say), the
    // newest first of a wave.
    virtual std::vector<LiveRow> playingLive(int limit) = 0;
    // The games playing or ending that no request has been heard for since `heardBefore`.
    virtual std::vector<std::string> quietLive(std::int64_t heardBefore) = 0;
    // Games that ended before `endedBefore` are forgotten, lines and all.
    virtual void forgetLive(std::int64_t endedBefore) = 0;
    // With several processes on one store: `heard` gets the others' news
    // of live games, from a thread of the listener's own; `resync` is called
    // whenever news may have been missed (the first time at once). Nothing
    // for a store that only one process uses.
    virtual std::unique_ptr<LiveListener> listenLive(std::function<void(const std::string&)> heard,
                                                     std::function<void()> resync) = 0;
};

// Of the stored games found by the new game's anchors, those it continues
// (their acts are its first), for a store's addGame to decide by.
std::vector<StoredPrefix> continuedBy(const NewGame& game, const std::vector<StoredPrefix>& found);

// Of the stored games found by the new game's own anchor, the first of
// another player's that it may not take.
const StoredPrefix* begunBy(const NewGame& game, const std::vector<StoredPrefix>& found);

// Whether the new game may take a stored game of another player's: a copy
// of the game shared while it was played, stored after it began.
bool takesCopy(const NewGame& game, const std::string& storedSubmitted);

// How many stored games one anchor's look-up reads at most: an anchor is a
// game's first acts, so the older of those that share it come first.
inline constexpr int kPrefixesPerAnchor = 16;

// A live game's state as the stores write it.
const char* liveStateName(LiveState state);
std::optional<LiveState> liveStateNamed(std::string_view name);

// The news of a live game other processes hear (LiveListener's payload).
std::string livePayload(const LiveRow& row);
// Whether a change of a live game is news to them.
bool liveNewsBetween(const LiveRow& before, const LiveRow& after);

// Throws std::runtime_error with one line when the store cannot be opened.
std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& url, int connections);

}  // namespace server
