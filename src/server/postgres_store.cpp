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
    // 3: the indexes that hold a day's table and a player's games in order,
    // and the games counted by waves and by waves and day, kept by the
    // database as games come and go, from which a game's place is found.
    "CREATE INDEX games_by_seed_day ON games (seed, day, waves DESC, submitted, id);"
    "CREATE INDEX games_by_player ON games (name, waves DESC, submitted, id);"
    "CREATE TABLE wave_counts (waves INTEGER PRIMARY KEY, games BIGINT NOT NULL);"
    "CREATE TABLE wave_day_counts (waves INTEGER NOT NULL, day TEXT NOT NULL, games BIGINT NOT NULL,"
    " PRIMARY KEY (waves, day));"
    "INSERT INTO wave_counts SELECT waves, count(*) FROM games GROUP BY waves;"
    "INSERT INTO wave_day_counts SELECT waves, day, count(*) FROM games GROUP BY waves, day;"
    "CREATE FUNCTION games_counted() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
    " IF TG_OP = 'INSERT' THEN"
    "  INSERT INTO wave_counts VALUES (NEW.waves, 1)"
    "   ON CONFLICT (waves) DO UPDATE SET games = wave_counts.games + 1;"
    "  INSERT INTO wave_day_counts VALUES (NEW.waves, NEW.day, 1)"
    "   ON CONFLICT (waves, day) DO UPDATE SET games = wave_day_counts.games + 1;"
    " ELSE"
    "  UPDATE wave_counts SET games = games - 1 WHERE waves = OLD.waves;"
    "  UPDATE wave_day_counts SET games = games - 1 WHERE waves = OLD.waves AND day = OLD.day;"
    " END IF; RETURN NULL; END $$;"
    "CREATE TRIGGER games_counted AFTER INSERT OR DELETE ON games FOR EACH ROW EXECUTE FUNCTION games_counted();",
};

// Any number: the lock every server takes while it looks at the schema.
constexpr long long kMigrationLock = 0x54656e4c616e6573LL;  // "TenLanes"
// And the one a live game's start takes, so that the games at once stay
// within their bound whichever processes start them.
constexpr long long kLiveStartLock = 0x4c69766547616d65LL;  // "LiveGame"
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
    " state, ended_at, stored_game, refusal, answer"

void prepareStatements(pqxx::connection& c) {
    c.prepare("claim", "INSERT INTO players (name, token_hash) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING");
    c.prepare("owner", "SELECT token_hash FROM players WHERE name = $1");
    c.prepare("insert",
              "INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording)"
              " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (game_hash) DO NOTHING RETURNING id");
    c.prepare("by_hash", "SELECT " GAME_COLUMNS " FROM games WHERE game_hash = $1");
    // The games of more waves or as many, less those of its waves after it:
    // those of later days, counted by day, and those of its day after it,
    // found from its key in the index. $1 waves, $2 day, $3 submitted, $4
    // id, $5 the day's end.
    c.prepare("place",
              "SELECT (SELECT coalesce(sum(games), 0) FROM wave_counts WHERE waves >= $1)::bigint"
              " - (SELECT coalesce(sum(games), 0) FROM wave_day_counts WHERE waves = $1 AND day > $2)::bigint"
              " - (SELECT count(*) FROM games WHERE waves = $1 AND submitted >= $3 AND submitted < $5"
              " AND day = $2 AND (submitted > $3 OR id > $4))");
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
    c.prepare("count", "SELECT count(*) FROM games");
    c.prepare("live_unfinished", "SELECT count(*) FROM live_games WHERE state IN ('playing', 'ending')");
    c.prepare("live_insert", "INSERT INTO live_games (" LIVE_COLUMNS ") VALUES"
                             " ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17)");
    c.prepare("live_update",
              "UPDATE live_games SET heard_at = $2, lines = $3, bytes = $4, reads = $5, last_check = $6,"
              " last_key_read = $7, state = $8, ended_at = $9, stored_game = $10, refusal = $11, answer = $12"
              " WHERE id = $1");
    c.prepare("live_get", "SELECT " LIVE_COLUMNS " FROM live_games WHERE id = $1");
    c.prepare("live_lock", "SELECT " LIVE_COLUMNS " FROM live_games WHERE id = $1 FOR UPDATE");
    // The lines as one array, numbered after $2: one statement however many.
    c.prepare("line_insert",
              "INSERT INTO live_lines (game, number, line)"
              " SELECT $1, $2 + n, l FROM unnest($3::text[]) WITH ORDINALITY AS t(l, n)");
    c.prepare("live_lines",
              "SELECT line FROM live_lines WHERE game = $1 AND number > $2 AND number <= $3 ORDER BY number");
    c.prepare("live_playing", "SELECT " LIVE_COLUMNS " FROM live_games WHERE state = 'playing'"
                              " ORDER BY started_at DESC, id LIMIT $1");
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

bool isOver(LiveState state) {
    return state == LiveState::Stored || state == LiveState::Refused || state == LiveState::Abandoned;
}

// The news other processes hear: "ID LINES READS", and " end" once over.
std::string livePayload(const LiveRow& row) {
    return row.id + " " + std::to_string(row.lines) + " " + std::to_string(row.reads) + (isOver(row.state) ? " end" : "");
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
    g.seed = static_cast<std::uint32_t>(r[3].as<std::int64_t>());
    g.day = r[4].as<std::string>();
    g.submitted = r[5].as<std::string>();
    return g;
}

// The schema's version in a table of its own; servers that start at once
// take turns through an advisory lock held for the transaction.
void migrate(pqxx::connection& c) {
    pqxx::work w(c);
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
    for (; version < known; ++version) {
        w.exec(kMigrations[version]);
        w.exec_params("UPDATE schema_version SET version = $1", version + 1);
    }
    w.commit();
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
            w.exec_prepared("claim", g.name, g.tokenHash);
            pqxx::result owner = w.exec_prepared("owner", g.name);
            if (owner.empty() || owner[0][0].as<std::string>() != g.tokenHash) {
                result.kind = AddResult::Kind::NameTaken;
                return result;
            }
            pqxx::result added = w.exec_prepared("insert", g.name, g.waves, static_cast<std::int64_t>(g.seed), g.day,
                                                 g.submitted, g.gameHash,
                                                 pqxx::binarystring(g.recording.data(), g.recording.size()));
            result.kind = added.empty() ? AddResult::Kind::AlreadyStored : AddResult::Kind::Added;
            pqxx::result stored = w.exec_prepared("by_hash", g.gameHash);
            if (stored.empty()) throw std::runtime_error("database: the game just stored is not there");
            result.game = gameRow(stored[0]);
            pqxx::result place = w.exec_prepared("place", result.game.waves, result.game.day, result.game.submitted,
                                                 result.game.id, result.game.day + "U");
            result.place = place[0][0].as<std::int64_t>();
            if (result.kind == AddResult::Kind::Added) w.exec_prepared("games_notify", kGamesChannel);
            w.commit();
            if (result.kind == AddResult::Kind::Added) ++version_;
            return result;
        });
    }

    std::vector<GameRow> table(const TableQuery& q) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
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
            return readTable(q, reads);
        });
    }

    std::optional<GameRow> game(std::int64_t id) override {
        return withConnection([&](pqxx::connection& c) -> std::optional<GameRow> {
            pqxx::read_transaction w(c);
            pqxx::result r = w.exec_prepared("game", id);
            if (r.empty()) return std::nullopt;
            return gameRow(r[0]);
        });
    }

    std::optional<std::string> recording(std::int64_t id) override {
        return withConnection([&](pqxx::connection& c) -> std::optional<std::string> {
            pqxx::read_transaction w(c);
            pqxx::result r = w.exec_prepared("recording", id);
            if (r.empty()) return std::nullopt;
            return pqxx::binarystring(r[0][0]).str();
        });
    }

    std::int64_t gameCount() override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            return w.exec_prepared("count")[0][0].as<std::int64_t>();
        });
    }

    std::uint64_t gamesVersion() override { return version_; }

    LiveStart startLive(const LiveRow& row, const std::vector<std::string>& lines, int maxUnfinished) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_params("SELECT pg_advisory_xact_lock($1)", kLiveStartLock);
            pqxx::result owner = w.exec_prepared("owner", row.name);
            if (!owner.empty() && owner[0][0].as<std::string>() != row.tokenHash) return LiveStart::NameTaken;
            if (w.exec_prepared("live_unfinished")[0][0].as<std::int64_t>() >= maxUnfinished) return LiveStart::Full;
            w.exec_prepared("live_insert", row.id, row.name, row.tokenHash, static_cast<std::int64_t>(row.seed),
                            row.started, row.startedAt, row.heardAt, row.lines, row.bytes, row.reads, row.lastCheck,
                            row.lastKeyRead, liveStateName(row.state), row.endedAt, row.storedGame, row.refusal,
                            row.answer);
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
                            row.endedAt, row.storedGame, row.refusal, row.answer);
            // Said on commit, to every process listening.
            if (!added.empty() || row.reads != before.reads || (isOver(row.state) && !isOver(before.state)))
                w.exec_prepared("live_notify", kLiveChannel, livePayload(row));
            w.commit();
            return true;
        });
    }

    std::optional<LiveRow> liveGame(const std::string& id) override {
        return withConnection([&](pqxx::connection& c) -> std::optional<LiveRow> {
            pqxx::read_transaction w(c);
            pqxx::result r = w.exec_prepared("live_get", id);
            if (r.empty()) return std::nullopt;
            return liveRow(r[0]);
        });
    }

    std::vector<std::string> liveLines(const std::string& id, std::int64_t after, std::int64_t through) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            std::vector<std::string> lines;
            for (const auto& row : w.exec_prepared("live_lines", id, after, through))
                lines.push_back(row[0].as<std::string>());
            return lines;
        });
    }

    std::vector<LiveRow> playingLive(int limit) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            std::vector<LiveRow> rows;
            for (const auto& row : w.exec_prepared("live_playing", limit)) rows.push_back(liveRow(row));
            return rows;
        });
    }

    std::vector<std::string> quietLive(std::int64_t heardBefore) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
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
