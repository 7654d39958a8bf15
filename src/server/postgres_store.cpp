// The games in PostgreSQL, shared by every server process that names the same
// database: a few connections, each with the statements prepared on it, lent
// to one call at a time. The database keeps the rules that must hold across
// processes (a name's one owner, a game's one entry) by its unique keys.
#include <pqxx/pqxx>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

#include "server/store.h"
#include "server/table_reads.h"

namespace server {
namespace {

const char* const kMigrations[] = {
    // 1: players and their names, and the games.
    "CREATE TABLE players (name TEXT PRIMARY KEY, token_hash TEXT NOT NULL);"
    "CREATE TABLE games (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL REFERENCES players(name),"
    " waves INTEGER NOT NULL, seed BIGINT NOT NULL, day TEXT NOT NULL, submitted TEXT NOT NULL,"
    " game_hash TEXT NOT NULL UNIQUE, recording BYTEA NOT NULL);"
    "CREATE INDEX games_by_rank ON games (waves DESC, submitted, id);"
    "CREATE INDEX games_by_seed ON games (seed, waves DESC, submitted, id);",
    // 2: games shared while they are played, and their lines.
    "CREATE TABLE live_games (id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL,"
    " seed BIGINT NOT NULL, started TEXT NOT NULL, started_at BIGINT NOT NULL, heard_at BIGINT NOT NULL,"
    " lines BIGINT NOT NULL, bytes BIGINT NOT NULL, reads BIGINT NOT NULL, last_check BIGINT NOT NULL,"
    " last_key_read BIGINT NOT NULL, state TEXT NOT NULL, ended_at BIGINT NOT NULL, stored_game BIGINT NOT NULL,"
    " refusal TEXT NOT NULL, answer TEXT NOT NULL);"
    "CREATE INDEX live_games_by_state ON live_games (state, started_at);"
    "CREATE INDEX live_games_by_end ON live_games (ended_at);"
    "CREATE TABLE live_lines (game TEXT NOT NULL REFERENCES live_games(id) ON DELETE CASCADE,"
    " number BIGINT NOT NULL, line TEXT NOT NULL, PRIMARY KEY (game, number));",
    // 3: names compared as people read them, by a key (player_name.h); the
    // names held before are given theirs in the background (keyNames), so
    // the column starts empty and the migration takes no time.
    "ALTER TABLE players ADD COLUMN name_key TEXT;"
    "CREATE INDEX players_by_key ON players (name_key);"
    // The names of a token, moved to another (moveToken).
    "CREATE INDEX players_by_token ON players (token_hash);",
    // 4: a live game's address, so that the games of one token and of one
    // address are counted (LiveCaps) by an index, not a scan.
    "ALTER TABLE live_games ADD COLUMN address TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX live_games_by_token ON live_games (token_hash, state);"
    "CREATE INDEX live_games_by_address ON live_games (address, state);",
    // 5: the game played (game_played.h), what tells games apart. Games
    // stored before have none until they are replayed again; adding the
    // columns rewrites no row.
    "ALTER TABLE games ADD COLUMN identity TEXT, ADD COLUMN acts BIGINT, ADD COLUMN anchor_level INTEGER,"
    " ADD COLUMN anchor_hash TEXT;"
    "CREATE UNIQUE INDEX games_by_identity ON games (identity) WHERE identity IS NOT NULL;"
    "CREATE INDEX games_by_anchor ON games (anchor_level, anchor_hash) WHERE anchor_hash IS NOT NULL;"
    "CREATE INDEX games_without_identity ON games (id) WHERE identity IS NULL;"
    "CREATE TABLE game_prefixes (level INTEGER NOT NULL, hash TEXT NOT NULL,"
    " game BIGINT NOT NULL REFERENCES games(id) ON DELETE CASCADE, PRIMARY KEY (level, hash, game));"
    "CREATE INDEX game_prefixes_by_game ON game_prefixes (game);"
    "CREATE INDEX games_to_replay ON games (id) WHERE identity IS NULL AND acts IS NULL;"
    "CREATE TABLE storage_budgets (who TEXT NOT NULL, day TEXT NOT NULL, bytes BIGINT NOT NULL,"
    " PRIMARY KEY (who, day));",
    // 6: what the replay saw of a game (game_story.h), kept beside it; games
    // stored before have none.
    "CREATE TABLE game_stories (game BIGINT PRIMARY KEY REFERENCES games(id) ON DELETE CASCADE,"
    " story TEXT NOT NULL);",
    // 7: the indexes that hold a day's table and a player's games in order,
    // and the games counted by waves and by waves and day, kept by the
    // database as games come and go, from which a game's place is found.
    "CREATE INDEX games_by_seed_day ON games (seed, day, waves DESC, submitted, id);"
    "CREATE INDEX games_by_player ON games (name, waves DESC, submitted, id);"
    "CREATE TABLE wave_counts (waves INTEGER PRIMARY KEY, games BIGINT NOT NULL);"
    "CREATE TABLE wave_day_counts (waves INTEGER NOT NULL, day TEXT NOT NULL, games BIGINT NOT NULL,"
    " PRIMARY KEY (waves, day));"
    "INSERT INTO wave_counts SELECT waves, count(*) FROM games GROUP BY waves;"
    "INSERT INTO wave_day_counts SELECT waves, day, count(*) FROM games GROUP BY waves, day;"
    // A game that continues its own takes its row, with more waves: an
    // update is counted as the old row gone and the new one come.
    "CREATE FUNCTION games_counted() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP = 'UPDATE' AND OLD.waves = NEW.waves AND OLD.day = NEW.day THEN RETURN NULL; END IF;"
    " IF TG_OP IN ('DELETE', 'UPDATE') THEN"
    "  UPDATE wave_counts SET games = games - 1 WHERE waves = OLD.waves;"
    "  UPDATE wave_day_counts SET games = games - 1 WHERE waves = OLD.waves AND day = OLD.day;"
    " END IF;"
    " IF TG_OP IN ('INSERT', 'UPDATE') THEN"
    "  INSERT INTO wave_counts VALUES (NEW.waves, 1)"
    "   ON CONFLICT (waves) DO UPDATE SET games = wave_counts.games + 1;"
    "  INSERT INTO wave_day_counts VALUES (NEW.waves, NEW.day, 1)"
    "   ON CONFLICT (waves, day) DO UPDATE SET games = wave_day_counts.games + 1;"
    " END IF; RETURN NULL; END $$;"
    "CREATE TRIGGER games_counted AFTER INSERT OR DELETE OR UPDATE OF waves, day ON games"
    " FOR EACH ROW EXECUTE FUNCTION games_counted();",
    // 8: what a live game's player says beside its lines, the wave it is on
    // and what it is doing, kept with the game so that every process tells
    // its spectators; the games playing listed best wave first from an index.
    "ALTER TABLE live_games ADD COLUMN wave BIGINT NOT NULL DEFAULT 0, ADD COLUMN status TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX live_games_by_wave ON live_games (state, wave DESC, started_at DESC, id);",
};

// Any number: the lock every server takes while it looks at the schema.
constexpr long long kMigrationLock = 0x54656e4c616e6573LL;  // "TenLanes"
// And the one a live game's start takes, so that the games at once stay
// within their bound whichever processes start them.
constexpr long long kLiveStartLock = 0x4c69766547616d65LL;  // "LiveGame"
// And the ones a game's adding takes, one a seed, above the others.
constexpr std::int64_t kGameSeedLock = 0x47616d6500000000LL;  // "Game"
// Where a process says that a live game has news.
constexpr const char* kLiveChannel = "tenlanes_live";
// And where it says that a game was stored.
constexpr const char* kGamesChannel = "tenlanes_games";

#define GAME_COLUMNS "id, name, waves, seed, day, submitted"
// A table's part by key: the waves below $1, $2 of them, or the rest of
// the waves $1 after ($2, $3), $4 of them; then the seed or name, the day.
#define TABLE_BELOW(WHERE) \
    "SELECT " GAME_COLUMNS " FROM games WHERE " WHERE "waves < $1 ORDER BY waves DESC, submitted, id LIMIT $2"
#define TABLE_WAVE(WHERE)                                                                                 \
    "SELECT " GAME_COLUMNS " FROM games WHERE " WHERE "waves = $1 AND (submitted, id) > ($2, $3)" \
    " ORDER BY submitted, id LIMIT $4"
#define LIVE_COLUMNS                                                                                          \
    "id, name, token_hash, seed, started, started_at, heard_at, lines, bytes, reads, last_check, last_key_read," \
    " state, ended_at, stored_game, refusal, answer, wave, status"

void prepareStatements(pqxx::connection& c) {
    // Every statement here reads by a key one index holds in order, so one
    // plan serves every call. Left to choose, PostgreSQL plans a table's
    // read again at each call once a wave holds thousands of games (a
    // LIMIT given as a parameter is guessed at a tenth of the rows, which
    // makes the plan kept look dearer than one made for the call), and the
    // planning then costs more than the read.
    pqxx::nontransaction(c).exec("SET plan_cache_mode = force_generic_plan");
    c.prepare("claim", "INSERT INTO players (name, token_hash, name_key) VALUES ($1, $2, $3)"
                       " ON CONFLICT (name) DO NOTHING RETURNING name");
    c.prepare("unclaim", "DELETE FROM players WHERE name = $1");
    c.prepare("owner", "SELECT token_hash FROM players WHERE name = $1");
    c.prepare("owners", "SELECT name, token_hash FROM players WHERE name = $1 OR name_key = $2");
    // A name's key, taken for the transaction: two processes that claim
    // names of one key take turns.
    c.prepare("key_lock", "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))");
    c.prepare("unkeyed", "SELECT name FROM players WHERE name_key IS NULL LIMIT $1 FOR UPDATE SKIP LOCKED");
    c.prepare("set_key", "UPDATE players SET name_key = $2 WHERE name = $1");
    c.prepare("move_names", "UPDATE players SET token_hash = $2 WHERE token_hash = $1");
    c.prepare("move_live",
              "UPDATE live_games SET token_hash = $2 WHERE token_hash = $1 AND state IN ('playing', 'ending')");
    c.prepare("insert",
              "INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording, identity, acts,"
              " anchor_level, anchor_hash) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)"
              " ON CONFLICT DO NOTHING RETURNING id");
    c.prepare("replace",
              "UPDATE games SET name = $2, waves = $3, game_hash = $4, recording = $5, identity = $6, acts = $7,"
              " anchor_level = $8, anchor_hash = $9 WHERE id = $1");
    c.prepare("by_hash", "SELECT " GAME_COLUMNS " FROM games WHERE game_hash = $1");
    c.prepare("by_identity", "SELECT " GAME_COLUMNS " FROM games WHERE identity = $1");
    c.prepare("by_anchor",
              "SELECT g.id, g.name, p.token_hash, g.acts, g.identity, g.submitted FROM games g JOIN players p ON p.name = g.name"
              " WHERE g.anchor_level = $1 AND g.anchor_hash = $2 ORDER BY g.id LIMIT $3");
    c.prepare("by_prefix",
              "SELECT g.id, g.name, p.token_hash, g.acts, g.identity, g.submitted FROM game_prefixes x"
              " JOIN games g ON g.id = x.game JOIN players p ON p.name = g.name"
              " WHERE x.level = $1 AND x.hash = $2 ORDER BY g.id LIMIT $3");
    c.prepare("prefix_delete", "DELETE FROM game_prefixes WHERE game = $1");
    c.prepare("prefix_insert",
              "INSERT INTO game_prefixes (level, hash, game) SELECT l, h, $3 FROM unnest($1::integer[], $2::text[])"
              " AS t(l, h) ON CONFLICT DO NOTHING");
    c.prepare("budget_prune", "DELETE FROM storage_budgets WHERE who = $1 AND day < $2");
    c.prepare("budget_row",
              "INSERT INTO storage_budgets (who, day, bytes) VALUES ($1, $2, 0) ON CONFLICT (who, day) DO NOTHING");
    // Held to the transaction's end: a budget is charged by one game at a time.
    c.prepare("budget_get", "SELECT bytes FROM storage_budgets WHERE who = $1 AND day = $2 FOR UPDATE");
    c.prepare("budget_add", "UPDATE storage_budgets SET bytes = bytes + $3 WHERE who = $1 AND day = $2");
    c.prepare("unplayed",
              "SELECT id, recording FROM games WHERE identity IS NULL AND acts IS NULL ORDER BY id LIMIT $1");
    c.prepare("set_played",
              "UPDATE games SET identity = $2, acts = $3, anchor_level = $4, anchor_hash = $5 WHERE id = $1"
              " AND identity IS NULL AND NOT EXISTS (SELECT 1 FROM games WHERE identity = $2)");
    c.prepare("set_unplayed", "UPDATE games SET acts = -1 WHERE id = $1 AND identity IS NULL");
    c.prepare("seed_of", "SELECT seed FROM games WHERE id = $1");
    // Games of one seed are added one at a time, whichever process adds
    // them: a game and its continuation are never stored side by side.
    c.prepare("seed_lock", "SELECT pg_advisory_xact_lock($1)");
    // The games of more waves or as many, less those of its waves after it:
    // those of later days, counted by day, and those of its day after it,
    // found from its key in the index. $1 waves, $2 day, $3 submitted, $4
    // id, $5 the day's end.
    c.prepare("place",
              "SELECT (SELECT coalesce(sum(games), 0) FROM wave_counts WHERE waves >= $1)::bigint"
              " - (SELECT coalesce(sum(games), 0) FROM wave_day_counts WHERE waves = $1 AND day > $2)::bigint"
              " - (SELECT count(*) FROM games WHERE waves = $1 AND submitted >= $3 AND submitted < $5"
              " AND day = $2 AND (submitted > $3 OR id > $4))");
    c.prepare("wave_counts", "SELECT waves, games FROM wave_counts WHERE games > 0 ORDER BY waves DESC");
    c.prepare("wave_day_counts",
              "SELECT day, games FROM wave_day_counts WHERE waves = $1 AND day > $2 AND games > 0 ORDER BY day LIMIT $3");
    c.prepare("below_all", TABLE_BELOW(""));
    c.prepare("below_seed", TABLE_BELOW("seed = $3 AND "));
    c.prepare("below_seed_day", TABLE_BELOW("seed = $3 AND day = $4 AND "));
    c.prepare("below_player", TABLE_BELOW("name = $3 AND "));
    c.prepare("wave_all", TABLE_WAVE(""));
    c.prepare("wave_seed", TABLE_WAVE("seed = $5 AND "));
    c.prepare("wave_seed_day", TABLE_WAVE("seed = $5 AND day = $6 AND "));
    c.prepare("wave_player", TABLE_WAVE("name = $5 AND "));
    c.prepare("game", "SELECT " GAME_COLUMNS " FROM games WHERE id = $1");
    c.prepare("recording", "SELECT recording FROM games WHERE id = $1");
    c.prepare("story_keep", "INSERT INTO game_stories (game, story) VALUES ($1, $2) ON CONFLICT (game) DO NOTHING");
    c.prepare("story_get", "SELECT story FROM game_stories WHERE game = $1");
    c.prepare("story_forget", "DELETE FROM game_stories WHERE game = $1");
    c.prepare("count", "SELECT count(*) FROM games");
    c.prepare("live_unfinished", "SELECT count(*) FROM live_games WHERE state IN ('playing', 'ending')");
    c.prepare("live_of_token",
              "SELECT count(*) FROM live_games WHERE token_hash = $1 AND state IN ('playing', 'ending')");
    c.prepare("live_of_address", "SELECT count(*) FROM live_games WHERE address = $1 AND state IN ('playing', 'ending')");
    c.prepare("live_address", "UPDATE live_games SET address = $2 WHERE id = $1");
    c.prepare("live_insert", "INSERT INTO live_games (" LIVE_COLUMNS ") VALUES"
                             " ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19)");
    c.prepare("live_update",
              "UPDATE live_games SET heard_at = $2, lines = $3, bytes = $4, reads = $5, last_check = $6,"
              " last_key_read = $7, state = $8, ended_at = $9, stored_game = $10, refusal = $11, answer = $12,"
              " wave = $13, status = $14 WHERE id = $1");
    c.prepare("live_get", "SELECT " LIVE_COLUMNS " FROM live_games WHERE id = $1");
    c.prepare("live_lock", "SELECT " LIVE_COLUMNS " FROM live_games WHERE id = $1 FOR UPDATE");
    // The lines as one array, numbered after $2: one statement however many.
    c.prepare("line_insert",
              "INSERT INTO live_lines (game, number, line)"
              " SELECT $1, $2 + n, l FROM unnest($3::text[]) WITH ORDINALITY AS t(l, n)");
    c.prepare("live_lines",
              "SELECT line FROM live_lines WHERE game = $1 AND number > $2 AND number <= $3 ORDER BY number");
    c.prepare("live_playing", "SELECT " LIVE_COLUMNS " FROM live_games WHERE state = 'playing'"
                              " ORDER BY wave DESC, started_at DESC, id LIMIT $1");
    c.prepare("live_quiet", "SELECT id FROM live_games WHERE state IN ('playing', 'ending') AND heard_at < $1");
    c.prepare("live_forget", "DELETE FROM live_games WHERE ended_at > 0 AND ended_at < $1");
    c.prepare("live_notify", "SELECT pg_notify($1, $2)");
    c.prepare("games_notify", "SELECT pg_notify($1, '')");
}

LiveRow liveRow(const pqxx::row& r) {
    LiveRow l;
    l.id = r[0].as<std::string>();
    l.name = r[1].as<std::string>();
    l.tokenHash = r[2].as<std::string>();
    l.seed = static_cast<std::uint32_t>(r[3].as<std::int64_t>());
    l.started = r[4].as<std::string>();
    l.startedAt = r[5].as<std::int64_t>();
    l.heardAt = r[6].as<std::int64_t>();
    l.lines = r[7].as<std::int64_t>();
    l.bytes = r[8].as<std::int64_t>();
    l.reads = r[9].as<std::int64_t>();
    l.lastCheck = r[10].as<std::int64_t>();
    l.lastKeyRead = r[11].as<std::int64_t>();
    const auto state = liveStateNamed(r[12].as<std::string>());
    if (!state) throw std::runtime_error("database: a live game in no known state");
    l.state = *state;
    l.endedAt = r[13].as<std::int64_t>();
    l.storedGame = r[14].as<std::int64_t>();
    l.refusal = r[15].as<std::string>();
    l.answer = r[16].as<std::string>();
    l.wave = r[17].as<std::int64_t>();
    l.status = r[18].as<std::string>();
    return l;
}

// The lines as a PostgreSQL array's text, bound as a parameter: every
// element quoted, its quotes and backslashes escaped.
std::string textArray(const std::vector<std::string>& lines) {
    std::string out = "{";
    for (const std::string& line : lines) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char c : line) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    out += '}';
    return out;
}


class Receiver final : public pqxx::notification_receiver {
public:
    Receiver(pqxx::connection_base& c, const char* channel, const std::function<void(const std::string&)>& heard)
        : pqxx::notification_receiver(c, channel), heard_(heard) {}
    void operator()(const std::string& payload, int) override { heard_(payload); }

private:
    const std::function<void(const std::string&)>& heard_;
};

// LISTEN on a connection of its own, from a thread of its own, opened again
// whenever it is lost.
class PostgresListener final : public LiveListener {
public:
    PostgresListener(std::string url, const char* channel, std::function<void(const std::string&)> heard,
                     std::function<void()> resync)
        : url_(std::move(url)), channel_(channel), heard_(std::move(heard)), resync_(std::move(resync)) {
        thread_ = std::thread([this] { run(); });
    }
    ~PostgresListener() override {
        stop_ = true;
        thread_.join();
    }

private:
    void run() {
        while (!stop_) {
            try {
                pqxx::connection c(url_);
                Receiver receiver(c, channel_, heard_);
                // Whatever was said while nobody here listened is fetched.
                resync_();
                while (!stop_) {
                    // A quarter of a second: the longest a shutdown waits for it.
                    c.await_notification(0, 250000);
                    if (!c.is_open()) throw pqxx::broken_connection("the connection was closed");
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "tenlanes-server: the news on %s: %s; listening again in a second\n", channel_,
                             std::string(e.what()).substr(0, std::string(e.what()).find('\n')).c_str());
                for (int i = 0; i < 4 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        }
    }

    std::string url_;
    const char* channel_;
    std::function<void(const std::string&)> heard_;
    std::function<void()> resync_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

GameRow gameRow(const pqxx::row& r) {
    GameRow g;
    g.id = r[0].as<std::int64_t>();
    g.name = r[1].as<std::string>();
    g.waves = r[2].as<int>();
    // Seeds go up to 4294967295, more than a signed 32-bit INTEGER holds, so they are stored as
    // 64-bit and narrowed here.
    g.seed = static_cast<std::uint32_t>(r[3].as<std::int64_t>());
    g.day = r[4].as<std::string>();
    g.submitted = r[5].as<std::string>();
    return g;
}

// The schema's version in a table of its own; servers that start at once
// take turns through an advisory lock held for the transaction.
void migrate(pqxx::connection& c) {
    pqxx::work w(c);
    // Taken before the version table is even created, so a second server waits here until the
    // first commits and then finds the finished schema.
    w.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
    w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    pqxx::result r = w.exec("SELECT version FROM schema_version");
    int version = 0;
    if (r.empty())
        w.exec("INSERT INTO schema_version (version) VALUES (0)");
    else
        version = r[0][0].as<int>();
    const int known = static_cast<int>(std::size(kMigrations));
    if (version > known)
        throw std::runtime_error("the database is of a newer server (schema " + std::to_string(version) + ")");
    // On a new database version is 0: entry 0 runs and 1 is recorded. Steps and version share one
    // transaction, so a failing step leaves the schema as it was found.
    for (; version < known; ++version) {
        w.exec(kMigrations[version]);
        w.exec_params("UPDATE schema_version SET version = $1", version + 1);
    }
    w.commit();
}

// Whether the name is the token's: held by it, or not held, and no name of
// its key another token's.
bool ownedBy(pqxx::work& w, const std::string& name, const std::string& key, const std::string& tokenHash) {
    bool ours = true;
    for (const auto& row : w.exec_prepared("owners", name, key)) {
        if (row[0].as<std::string>() == name) return row[1].as<std::string>() == tokenHash;
        ours = ours && row[1].as<std::string>() == tokenHash;
    }
    return ours;
}

class PostgresStore final : public Store {
public:
    PostgresStore(const std::string& url, int connections) : url_(url) {
        try {
            for (int i = 0; i < connections; ++i) {
                auto c = std::make_unique<pqxx::connection>(url);
                if (i == 0) migrate(*c);
                prepareStatements(*c);
                idle_.push_back(std::move(c));
            }
        } catch (const pqxx::failure& e) {
            throw std::runtime_error(std::string("cannot open the database: ") + firstLine(e.what()));
        }
        // Every process's stored games move the version on; news that may
        // have been missed does too.
        stored_ = std::make_unique<PostgresListener>(
            url, kGamesChannel, [this](const std::string&) { ++version_; }, [this] { ++version_; });
    }
    ~PostgresStore() override { stored_.reset(); }

    AddResult addGame(const NewGame& g) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            AddResult result;
            w.exec_prepared("key_lock", g.nameKey);
            if (!ownedBy(w, g.name, g.nameKey, g.tokenHash)) {
                result.kind = AddResult::Kind::NameTaken;
                return result;
            }
            const bool claimed = !w.exec_prepared("claim", g.name, g.tokenHash, g.nameKey).empty();
            w.exec_prepared("seed_lock", kGameSeedLock + static_cast<std::int64_t>(g.seed));
            const std::optional<std::string> identity =
                g.identity.empty() ? std::nullopt : std::optional<std::string>(g.identity);
            const std::optional<std::int64_t> acts = identity ? std::optional<std::int64_t>(g.acts) : std::nullopt;
            const std::optional<std::string> anchorHash =
                g.anchorLevel ? std::optional<std::string>(g.anchorHash) : std::nullopt;
            const pqxx::binarystring recording(g.recording.data(), g.recording.size());
            auto keepPrefixes = [&](std::int64_t id) {
                std::string levels = "{", hashes = "{";
                for (const auto& [level, hash] : g.anchorsWithin) {
                    if (levels.size() > 1) levels += ',', hashes += ',';
                    levels += std::to_string(level);
                    hashes += hash;  // hex digits only
                }
                w.exec_prepared("prefix_delete", id);
                w.exec_prepared("prefix_insert", levels + "}", hashes + "}", id);
            };
            // Charges the recording to every budget, or to none when one
            // would pass its bytes: then OverBudget.
            auto withinBudgets = [&] {
                const auto bytes = static_cast<std::int64_t>(g.recording.size());
                for (const StorageBudget& b : g.budgets) {
                    w.exec_prepared("budget_prune", b.who, g.day);
                    w.exec_prepared("budget_row", b.who, g.day);
                    pqxx::result r = w.exec_prepared("budget_get", b.who, g.day);
                    if (r.empty() || r[0][0].as<std::int64_t>() + bytes > b.bytesADay) {
                        result.kind = AddResult::Kind::OverBudget;
                        result.overBudget = b.who;
                        return false;
                    }
                }
                for (const StorageBudget& b : g.budgets) w.exec_prepared("budget_add", b.who, g.day, bytes);
                return true;
            };
            auto replaceWith = [&](std::int64_t id) {
                w.exec_prepared("replace", id, g.name, g.waves, g.gameHash, recording, identity, acts, g.anchorLevel,
                                anchorHash);
                keepPrefixes(id);
                // The story was the recording replaced's: the new one's is kept after.
                w.exec_prepared("story_forget", id);
            };
            auto existing = [&]() -> std::optional<GameRow> {
                if (identity) {
                    pqxx::result r = w.exec_prepared("by_identity", *identity);
                    if (!r.empty()) return gameRow(r[0]);
                }
                pqxx::result r = w.exec_prepared("by_hash", g.gameHash);
                if (!r.empty()) return gameRow(r[0]);
                return std::nullopt;
            };
            std::vector<StoredPrefix> found;
            if (auto stored = existing()) {
                result.kind = AddResult::Kind::AlreadyStored;
                result.game = *stored;
                pqxx::result owner = w.exec_prepared("owner", stored->name);
                if (takesCopy(g, stored->submitted) && (owner.empty() || owner[0][0].as<std::string>() != g.tokenHash)) {
                    if (!withinBudgets()) return result;  // nothing of it is kept
                    replaceWith(stored->id);
                    result.kind = AddResult::Kind::Replaced;
                    result.game.name = g.name;
                    result.game.waves = g.waves;
                }
            } else {
                for (const auto& [level, hash] : g.anchorsWithin)
                    for (const auto& row : w.exec_prepared("by_anchor", level, hash, kPrefixesPerAnchor))
                        found.push_back({row[0].as<std::int64_t>(), row[1].as<std::string>(),
                                         row[2].as<std::string>(), row[3].as<std::int64_t>(),
                                         row[4].as<std::string>(), row[5].as<std::string>()});
                const std::vector<StoredPrefix> continued = continuedBy(g, found);
                if (!continued.empty()) {
                    const StoredPrefix* another = nullptr;
                    for (const StoredPrefix& p : continued)
                        if (p.tokenHash != g.tokenHash && !takesCopy(g, p.submitted) && !another) another = &p;
                    // The longest of the player's own games it continues takes it in.
                    const StoredPrefix* own = &continued.front();
                    for (const StoredPrefix& p : continued)
                        if (p.acts > own->acts) own = &p;
                    const std::int64_t id = another ? another->id : own->id;
                    if (!another && !withinBudgets()) return result;
                    if (!another) replaceWith(id);
                    pqxx::result r = w.exec_prepared("game", id);
                    if (r.empty()) throw std::runtime_error("database: a game just read is not there");
                    result.game = gameRow(r[0]);
                    if (another) {
                        result.kind = AddResult::Kind::ContinuesAnother;
                        return result;  // nothing of it is kept
                    }
                    result.kind = AddResult::Kind::Replaced;
                } else if (const StoredPrefix* begun = [&]() -> const StoredPrefix* {
                               found.clear();
                               if (g.anchorLevel)
                                   for (const auto& row :
                                        w.exec_prepared("by_prefix", *g.anchorLevel, g.anchorHash, kPrefixesPerAnchor))
                                       found.push_back({row[0].as<std::int64_t>(), row[1].as<std::string>(),
                                                        row[2].as<std::string>(), row[3].as<std::int64_t>(),
                                                        row[4].as<std::string>(), row[5].as<std::string>()});
                               return begunBy(g, found);
                           }()) {
                    pqxx::result r = w.exec_prepared("game", begun->id);
                    if (r.empty()) throw std::runtime_error("database: a game just read is not there");
                    result.game = gameRow(r[0]);
                    result.kind = AddResult::Kind::BeginsAnother;
                    return result;  // nothing of it is kept
                } else {
                    if (!withinBudgets()) return result;
                    pqxx::result added = w.exec_prepared("insert", g.name, g.waves, static_cast<std::int64_t>(g.seed),
                                                         g.day, g.submitted, g.gameHash, recording, identity, acts,
                                                         g.anchorLevel, anchorHash);
                    if (added.empty()) throw std::runtime_error("database: the game could not be stored");
                    result.kind = AddResult::Kind::Added;
                    auto stored = existing();
                    if (!stored) throw std::runtime_error("database: the game just stored is not there");
                    result.game = *stored;
                    keepPrefixes(stored->id);
                }
            }
            // A game already stored claims no name.
            if (claimed && result.kind == AddResult::Kind::AlreadyStored) w.exec_prepared("unclaim", g.name);
            pqxx::result place = w.exec_prepared("place", result.game.waves, result.game.day, result.game.submitted,
                                                 result.game.id, result.game.day + "U");
            result.place = place[0][0].as<std::int64_t>();
            // A game added, or one that took another's place, changes the tables.
            const bool changed = result.kind == AddResult::Kind::Added || result.kind == AddResult::Kind::Replaced;
            if (changed) w.exec_prepared("games_notify", kGamesChannel);
            w.commit();
            if (changed) ++version_;
            return result;
        });
    }

    int keyNames(int most, const std::function<std::string(const std::string&)>& keyOf) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            const pqxx::result names = w.exec_prepared("unkeyed", most);
            for (const auto& row : names) {
                const std::string name = row[0].as<std::string>();
                w.exec_prepared("set_key", name, keyOf(name));
            }
            w.commit();
            return static_cast<int>(names.size());
        });
    }

    std::vector<std::pair<std::int64_t, std::string>> gamesWithoutIdentity(int limit) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            std::vector<std::pair<std::int64_t, std::string>> rows;
            for (const auto& row : w.exec_prepared("unplayed", limit)) {
                const pqxx::binarystring bytes(row[1]);
                rows.emplace_back(row[0].as<std::int64_t>(), bytes.str());
            }
            return rows;
        });
    }

    void setPlayed(std::int64_t id, const NewGame* played) override {
        withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            bool set = false;
            if (played && !played->identity.empty()) {
                // Under its seed's lock, as a game is added.
                w.exec_prepared("seed_lock", kGameSeedLock + static_cast<std::int64_t>(played->seed));
                const std::optional<std::string> anchorHash =
                    played->anchorLevel ? std::optional<std::string>(played->anchorHash) : std::nullopt;
                set = w.exec_prepared("set_played", id, played->identity, played->acts, played->anchorLevel, anchorHash)
                          .affected_rows() > 0;
                if (set) {
                    std::string levels = "{", hashes = "{";
                    for (const auto& [level, hash] : played->anchorsWithin) {
                        if (levels.size() > 1) levels += ',', hashes += ',';
                        levels += std::to_string(level);
                        hashes += hash;
                    }
                    w.exec_prepared("prefix_insert", levels + "}", hashes + "}", id);
                }
            }
            if (!set) w.exec_prepared("set_unplayed", id);
            w.commit();
            return 0;
        });
    }

    void moveToken(const std::string& from, const std::string& to) override {
        withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_prepared("move_names", from, to);
            w.exec_prepared("move_live", from, to);
            w.commit();
            return 0;
        });
    }

    std::vector<GameRow> table(const TableQuery& q) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            const auto seed = q.seed ? static_cast<std::int64_t>(*q.seed) : 0;
            auto rowsOf = [](const pqxx::result& r) {
                std::vector<GameRow> rows;
                for (const auto& row : r) rows.push_back(gameRow(row));
                return rows;
            };
            TableReads reads;
            reads.restOfWave = [&](const std::optional<std::string>& day, const TableKey& k, int limit) {
                if (q.player) return rowsOf(w.exec_prepared("wave_player", k.waves, k.submitted, k.id, limit, *q.player));
                if (!q.seed) return rowsOf(w.exec_prepared("wave_all", k.waves, k.submitted, k.id, limit));
                if (!day) return rowsOf(w.exec_prepared("wave_seed", k.waves, k.submitted, k.id, limit, seed));
                return rowsOf(w.exec_prepared("wave_seed_day", k.waves, k.submitted, k.id, limit, seed, *day));
            };
            reads.below = [&](const std::optional<std::string>& day, int waves, int limit) {
                if (q.player) return rowsOf(w.exec_prepared("below_player", waves, limit, *q.player));
                if (!q.seed) return rowsOf(w.exec_prepared("below_all", waves, limit));
                if (!day) return rowsOf(w.exec_prepared("below_seed", waves, limit, seed));
                return rowsOf(w.exec_prepared("below_seed_day", waves, limit, seed, *day));
            };
            if (!q.seed && !q.player)
                reads.waveCounts = [&] {
                    std::vector<std::pair<int, std::int64_t>> counts;
                    for (const auto& row : w.exec_prepared("wave_counts"))
                        counts.emplace_back(row[0].as<int>(), row[1].as<std::int64_t>());
                    return counts;
                };
            if (!q.seed && !q.player)
                reads.dayCounts = [&](int waves, const std::string& after, int limit) {
                    std::vector<std::pair<std::string, std::int64_t>> counts;
                    for (const auto& row : w.exec_prepared("wave_day_counts", waves, after, limit))
                        counts.emplace_back(row[0].as<std::string>(), row[1].as<std::int64_t>());
                    return counts;
                };
            return readTable(q, reads);
        });
    }

    std::optional<GameRow> game(std::int64_t id) override {
        return withConnection([&](pqxx::connection& c) -> std::optional<GameRow> {
            pqxx::nontransaction w(c);
            pqxx::result r = w.exec_prepared("game", id);
            if (r.empty()) return std::nullopt;
            return gameRow(r[0]);
        });
    }

    std::optional<std::string> recording(std::int64_t id) override {
        return withConnection([&](pqxx::connection& c) -> std::optional<std::string> {
            pqxx::nontransaction w(c);
            pqxx::result r = w.exec_prepared("recording", id);
            if (r.empty()) return std::nullopt;
            return pqxx::binarystring(r[0][0]).str();
        });
    }

    void keepStory(std::int64_t id, const std::string& story) override {
        withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_prepared("story_keep", id, story);
            w.commit();
            return 0;
        });
    }

    std::optional<std::string> story(std::int64_t id) override {
        return withConnection([&](pqxx::connection& c) -> std::optional<std::string> {
            pqxx::nontransaction w(c);
            pqxx::result r = w.exec_prepared("story_get", id);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<std::string>();
        });
    }

    std::int64_t gameCount() override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return w.exec_prepared("count")[0][0].as<std::int64_t>();
        });
    }

    std::uint64_t gamesVersion() override { return version_; }

    LiveStart startLive(const LiveRow& row, const std::vector<std::string>& lines, LiveCaps caps) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_params("SELECT pg_advisory_xact_lock($1)", kLiveStartLock);
            if (!ownedBy(w, row.name, row.nameKey, row.tokenHash)) return LiveStart::NameTaken;
            if (w.exec_prepared("live_unfinished")[0][0].as<std::int64_t>() >= caps.all) return LiveStart::Full;
            if (w.exec_prepared("live_of_token", row.tokenHash)[0][0].as<std::int64_t>() >= caps.perToken)
                return LiveStart::TokenFull;
            if (w.exec_prepared("live_of_address", row.address)[0][0].as<std::int64_t>() >= caps.perAddress)
                return LiveStart::AddressFull;
            w.exec_prepared("live_insert", row.id, row.name, row.tokenHash, static_cast<std::int64_t>(row.seed),
                            row.started, row.startedAt, row.heardAt, row.lines, row.bytes, row.reads, row.lastCheck,
                            row.lastKeyRead, liveStateName(row.state), row.endedAt, row.storedGame, row.refusal,
                            row.answer, row.wave, row.status);
            w.exec_prepared("live_address", row.id, row.address);
            if (!lines.empty()) w.exec_prepared("line_insert", row.id, std::int64_t{0}, textArray(lines));
            w.commit();
            return LiveStart::Started;
        });
    }

    bool updateLive(const std::string& id, const LiveUpdate& update) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            pqxx::result r = w.exec_prepared("live_lock", id);
            if (r.empty()) return false;
            const LiveRow before = liveRow(r[0]);
            LiveRow row = before;
            std::vector<std::string> added;
            if (!update(row, added)) return true;
            if (row.lines != before.lines + static_cast<std::int64_t>(added.size()))
                throw std::logic_error("a live game's lines and its count differ");
            if (!added.empty()) w.exec_prepared("line_insert", id, before.lines, textArray(added));
            w.exec_prepared("live_update", id, row.heardAt, row.lines,
                            row.bytes, row.reads, row.lastCheck, row.lastKeyRead, liveStateName(row.state),
                            row.endedAt, row.storedGame, row.refusal, row.answer, row.wave, row.status);
            // Said on commit, to every process listening.
            if (liveNewsBetween(before, row)) w.exec_prepared("live_notify", kLiveChannel, livePayload(row));
            w.commit();
            return true;
        });
    }

    std::optional<LiveRow> liveGame(const std::string& id) override {
        return withConnection([&](pqxx::connection& c) -> std::optional<LiveRow> {
            pqxx::nontransaction w(c);
            pqxx::result r = w.exec_prepared("live_get", id);
            if (r.empty()) return std::nullopt;
            return liveRow(r[0]);
        });
    }

    std::vector<std::string> liveLines(const std::string& id, std::int64_t after, std::int64_t through) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            std::vector<std::string> lines;
            for (const auto& row : w.exec_prepared("live_lines", id, after, through))
                lines.push_back(row[0].as<std::string>());
            return lines;
        });
    }

    std::vector<LiveRow> playingLive(int limit) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            std::vector<LiveRow> rows;
            for (const auto& row : w.exec_prepared("live_playing", limit)) rows.push_back(liveRow(row));
            return rows;
        });
    }

    std::vector<std::string> quietLive(std::int64_t heardBefore) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            std::vector<std::string> ids;
            for (const auto& row : w.exec_prepared("live_quiet", heardBefore)) ids.push_back(row[0].as<std::string>());
            return ids;
        });
    }

    void forgetLive(std::int64_t endedBefore) override {
        withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_prepared("live_forget", endedBefore);
            w.commit();
            return 0;
        });
    }

    std::unique_ptr<LiveListener> listenLive(std::function<void(const std::string&)> heard,
                                             std::function<void()> resync) override {
        return std::make_unique<PostgresListener>(url_, kLiveChannel, std::move(heard), std::move(resync));
    }

private:
    static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

    // Lends a connection to `call`; a connection the server has lost is
    // opened again (with its statements) before the next call uses it.
    template <class Call>
    std::invoke_result_t<Call, pqxx::connection&> withConnection(Call call) {
        std::unique_ptr<pqxx::connection> c;
        {
            std::unique_lock lock(mutex_);
            returned_.wait(lock, [&] { return !idle_.empty(); });
            c = std::move(idle_.back());
            idle_.pop_back();
        }
        // Gives the connection back on return and on exception alike. It is declared after c, so
        // it runs while c still exists.
        struct Return {
            PostgresStore* store;
            std::unique_ptr<pqxx::connection>& c;
            ~Return() {
                std::lock_guard lock(store->mutex_);
                store->idle_.push_back(std::move(c));
                store->returned_.notify_one();
            }
        } giveBack{this, c};
        try {
            // c is null when an earlier reopening failed: the empty slot went back to the pool,
            // which so keeps its size, and the next borrower tries again. A call that fails midway
            // is not repeated.
            if (!c || !c->is_open()) {
                c.reset();
                c = std::make_unique<pqxx::connection>(url_);
                prepareStatements(*c);
            }
            return call(*c);
        } catch (const pqxx::failure& e) {
            throw std::runtime_error(std::string("database: ") + firstLine(e.what()));
        }
    }

    std::string url_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::atomic<std::uint64_t> version_{0};
    std::unique_ptr<PostgresListener> stored_;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& url, int connections) {
    return std::make_unique<PostgresStore>(url, connections);
}

}  // namespace server
