// The games in PostgreSQL, shared by every server process that names the same
// database: a few connections, each with the statements prepared on it, lent
// to one call at a time. The database keeps the rules that must hold across
// processes (a name's one owner, a game's one entry) by its unique keys.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "server/store.h"

namespace server {
namespace {

// Entry i takes the schema from version i to i + 1, so new steps go at the end and an entry that
// has run on some database must keep its place. The ON CONFLICT clauses below rely on the primary
// key on name and the unique game_hash.
const char* const kMigrations[] = {
    // 1: players and their names, and the games.
    "CREATE TABLE players (name TEXT PRIMARY KEY, token_hash TEXT NOT NULL);"
    "CREATE TABLE games (id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL REFERENCES players(name),"
    " waves INTEGER NOT NULL, seed BIGINT NOT NULL, day TEXT NOT NULL, submitted TEXT NOT NULL,"
    " game_hash TEXT NOT NULL UNIQUE, recording BYTEA NOT NULL);"
    "CREATE INDEX games_by_rank ON games (waves DESC, submitted, id);"
    "CREATE INDEX games_by_seed ON games (seed, waves DESC, submitted, id);",
};

// Any number: the lock every server takes while it looks at the schema.
constexpr long long kMigrationLock = 0x54656e4c616e6573LL;  // "TenLanes"

// gameRow reads these columns by position, so the two change together.
#define GAME_COLUMNS "id, name, waves, seed, day, submitted"
// Equal waves are ranked by the earlier submission, then by the lower id, so no two rows tie and
// the pages cut a settled order. LIMIT and OFFSET are fixed at $2 and $3, which a statement using
// this has to leave free for them.
#define RANK_ORDER " ORDER BY waves DESC, submitted, id LIMIT $2 OFFSET $3"

void prepareStatements(pqxx::connection& c) {
    c.prepare("claim", "INSERT INTO players (name, token_hash) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING");
    c.prepare("owner", "SELECT token_hash FROM players WHERE name = $1");
    c.prepare("insert",
              "INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording)"
              " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (game_hash) DO NOTHING RETURNING id");
    c.prepare("by_hash", "SELECT " GAME_COLUMNS " FROM games WHERE game_hash = $1");
    // Counts the games ahead in the sense of RANK_ORDER and adds one; the two orders must agree.
    // With games of 9, 7 and 7 waves, the later 7 has two ahead of it and gets place 3.
    c.prepare("place",
              "SELECT count(*) + 1 FROM games WHERE waves > $1 OR (waves = $1 AND"
              " (submitted < $2 OR (submitted = $2 AND id < $3)))");
    // The test on $1 gives the first parameter a use and a type, as RANK_ORDER starts at $2;
    // table() passes null, which lets every row through.
    c.prepare("all", "SELECT " GAME_COLUMNS " FROM games WHERE $1::bigint IS NULL" RANK_ORDER);
    c.prepare("by_seed", "SELECT " GAME_COLUMNS " FROM games WHERE seed = $1" RANK_ORDER);
    // The days come as $4 and $5, after the limit and offset. They are compared as text, which
    // works because YYYY-MM-DD sorts by date.
    c.prepare("by_seed_and_days",
              "SELECT " GAME_COLUMNS " FROM games WHERE seed = $1 AND day >= $4 AND day <= $5" RANK_ORDER);
    c.prepare("game", "SELECT " GAME_COLUMNS " FROM games WHERE id = $1");
    c.prepare("recording", "SELECT recording FROM games WHERE id = $1");
    c.prepare("count", "SELECT count(*) FROM games");
}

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

class PostgresStore final : public Store {
public:
    // Opens all connections up front and turns a database failure into a runtime_error of one
    // line. At least one connection is needed, since withConnection waits until one is idle.
    PostgresStore(const std::string& url, int connections) : url_(url) {
        try {
            for (int i = 0; i < connections; ++i) {
                auto c = std::make_unique<pqxx::connection>(url);
                // The tables must exist before statements that name them can be prepared, and one
                // pass serves the whole pool.
                if (i == 0) migrate(*c);
                prepareStatements(*c);
                idle_.push_back(std::move(c));
            }
        } catch (const pqxx::failure& e) {
            throw std::runtime_error(std::string("cannot open the database: ") + firstLine(e.what()));
        }
    }

    // Claims the name, checks its owner, stores the game and works out its place in one
    // transaction. A game already stored comes back as it was first stored, with its current
    // place.
    AddResult addGame(const NewGame& g) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            AddResult result;
            w.exec_prepared("claim", g.name, g.tokenHash);
            pqxx::result owner = w.exec_prepared("owner", g.name);
            // The claim does nothing if the name exists, so the stored hash decides: equal for a
            // new name or its owner, different for someone else. Returning without a commit rolls
            // back.
            if (owner.empty() || owner[0][0].as<std::string>() != g.tokenHash) {
                result.kind = AddResult::Kind::NameTaken;
                return result;
            }
            pqxx::result added = w.exec_prepared("insert", g.name, g.waves, static_cast<std::int64_t>(g.seed), g.day,
                                                 g.submitted, g.gameHash,
                                                 pqxx::binarystring(g.recording.data(), g.recording.size()));
            // RETURNING gives no row when the hash was already there, hence the lookup by hash
            // that follows, which finds the row in both cases.
            result.kind = added.empty() ? AddResult::Kind::AlreadyStored : AddResult::Kind::Added;
            pqxx::result stored = w.exec_prepared("by_hash", g.gameHash);
            if (stored.empty()) throw std::runtime_error("database: the game just stored is not there");
            result.game = gameRow(stored[0]);
            pqxx::result place = w.exec_prepared("place", result.game.waves, result.game.submitted, result.game.id);
            result.place = place[0][0].as<std::int64_t>();
            w.commit();
            return result;
        });
    }

    std::vector<GameRow> table(const TableQuery& q) override {
        return withConnection([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            pqxx::result r;
            // The days count only together with a seed, and lastDay must be set whenever firstDay
            // is.
            if (!q.seed)
                r = w.exec_prepared("all", nullptr, q.limit, q.offset);
            else if (!q.firstDay)
                r = w.exec_prepared("by_seed", static_cast<std::int64_t>(*q.seed), q.limit, q.offset);
            else
                r = w.exec_prepared("by_seed_and_days", static_cast<std::int64_t>(*q.seed), q.limit, q.offset,
                                    *q.firstDay, *q.lastDay);
            std::vector<GameRow> rows;
            for (const auto& row : r) rows.push_back(gameRow(row));
            return rows;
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
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& url, int connections) {
    return std::make_unique<PostgresStore>(url, connections);
}

}  // namespace server
