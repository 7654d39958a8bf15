// The games in an SQLite file (WAL): one connection that writes, behind a
// lock (SQLite writes one transaction at a time anyway), and a few that only
// read, each lent to one call at a time, which WAL lets read beside the
// writer and each other, each seeing the last transaction committed.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "server/store.h"
#include "server/table_reads.h"

namespace server {
namespace {

// Each entry takes the schema from the version before it to its own.
const char* const kMigrations[] = {
    // 1: players and their names, and the games.
    "CREATE TABLE players (name TEXT PRIMARY KEY, token_hash TEXT NOT NULL);"
    "CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT NOT NULL REFERENCES players(name),"
    " waves INTEGER NOT NULL, seed INTEGER NOT NULL, day TEXT NOT NULL, submitted TEXT NOT NULL,"
    " game_hash TEXT NOT NULL UNIQUE, recording BLOB NOT NULL);"
    "CREATE INDEX games_by_rank ON games (waves DESC, submitted, id);"
    "CREATE INDEX games_by_seed ON games (seed, waves DESC, submitted, id);",
    // 2: games shared while they are played, and their lines.
    "CREATE TABLE live_games (id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL,"
    " seed INTEGER NOT NULL, started TEXT NOT NULL, started_at INTEGER NOT NULL, heard_at INTEGER NOT NULL,"
    " lines INTEGER NOT NULL, bytes INTEGER NOT NULL, reads INTEGER NOT NULL, last_check INTEGER NOT NULL,"
    " last_key_read INTEGER NOT NULL, state TEXT NOT NULL, ended_at INTEGER NOT NULL, stored_game INTEGER NOT NULL,"
    " refusal TEXT NOT NULL, answer TEXT NOT NULL);"
    "CREATE INDEX live_games_by_state ON live_games (state, started_at);"
    "CREATE INDEX live_games_by_end ON live_games (ended_at);"
    "CREATE TABLE live_lines (game TEXT NOT NULL REFERENCES live_games(id) ON DELETE CASCADE,"
    " number INTEGER NOT NULL, line TEXT NOT NULL, PRIMARY KEY (game, number)) WITHOUT ROWID;",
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
    "ALTER TABLE games ADD COLUMN identity TEXT;"
    "ALTER TABLE games ADD COLUMN acts INTEGER;"
    "ALTER TABLE games ADD COLUMN anchor_level INTEGER;"
    "ALTER TABLE games ADD COLUMN anchor_hash TEXT;"
    "CREATE UNIQUE INDEX games_by_identity ON games (identity) WHERE identity IS NOT NULL;"
    "CREATE INDEX games_by_anchor ON games (anchor_level, anchor_hash) WHERE anchor_hash IS NOT NULL;"
    "CREATE INDEX games_without_identity ON games (id) WHERE identity IS NULL;"
    "CREATE TABLE game_prefixes (level INTEGER NOT NULL, hash TEXT NOT NULL,"
    " game INTEGER NOT NULL REFERENCES games(id) ON DELETE CASCADE, PRIMARY KEY (level, hash, game)) WITHOUT ROWID;"
    "CREATE INDEX game_prefixes_by_game ON game_prefixes (game);"
    "CREATE INDEX games_to_replay ON games (id) WHERE identity IS NULL AND acts IS NULL;"
    "CREATE TABLE storage_budgets (who TEXT NOT NULL, day TEXT NOT NULL, bytes INTEGER NOT NULL,"
    " PRIMARY KEY (who, day)) WITHOUT ROWID;",
    // 6: what the replay saw of a game (game_story.h), kept beside it; games
    // stored before have none.
    "CREATE TABLE game_stories (game INTEGER PRIMARY KEY REFERENCES games(id) ON DELETE CASCADE,"
    " story TEXT NOT NULL);",
    // 7: the indexes that hold a day's table and a player's games in order,
    // and the games counted by waves and by waves and day, kept by the
    // database as games come and go, from which a game's place is found.
    "CREATE INDEX games_by_seed_day ON games (seed, day, waves DESC, submitted, id);"
    "CREATE INDEX games_by_player ON games (name, waves DESC, submitted, id);"
    "CREATE TABLE wave_counts (waves INTEGER PRIMARY KEY, games INTEGER NOT NULL);"
    "CREATE TABLE wave_day_counts (waves INTEGER NOT NULL, day TEXT NOT NULL, games INTEGER NOT NULL,"
    " PRIMARY KEY (waves, day)) WITHOUT ROWID;"
    "INSERT INTO wave_counts SELECT waves, count(*) FROM games GROUP BY waves;"
    "INSERT INTO wave_day_counts SELECT waves, day, count(*) FROM games GROUP BY waves, day;"
    "CREATE TRIGGER games_counted AFTER INSERT ON games BEGIN"
    " INSERT OR IGNORE INTO wave_counts VALUES (NEW.waves, 0);"
    " UPDATE wave_counts SET games = games + 1 WHERE waves = NEW.waves;"
    " INSERT OR IGNORE INTO wave_day_counts VALUES (NEW.waves, NEW.day, 0);"
    " UPDATE wave_day_counts SET games = games + 1 WHERE waves = NEW.waves AND day = NEW.day; END;"
    "CREATE TRIGGER games_uncounted AFTER DELETE ON games BEGIN"
    " UPDATE wave_counts SET games = games - 1 WHERE waves = OLD.waves;"
    " UPDATE wave_day_counts SET games = games - 1 WHERE waves = OLD.waves AND day = OLD.day; END;"
    // A game that continues its own takes its row, with more waves.
    "CREATE TRIGGER games_recounted AFTER UPDATE OF waves, day ON games"
    " WHEN OLD.waves IS NOT NEW.waves OR OLD.day IS NOT NEW.day BEGIN"
    " UPDATE wave_counts SET games = games - 1 WHERE waves = OLD.waves;"
    " UPDATE wave_day_counts SET games = games - 1 WHERE waves = OLD.waves AND day = OLD.day;"
    " INSERT OR IGNORE INTO wave_counts VALUES (NEW.waves, 0);"
    " UPDATE wave_counts SET games = games + 1 WHERE waves = NEW.waves;"
    " INSERT OR IGNORE INTO wave_day_counts VALUES (NEW.waves, NEW.day, 0);"
    " UPDATE wave_day_counts SET games = games + 1 WHERE waves = NEW.waves AND day = NEW.day; END;",
    // 8: what a live game's player says beside its lines, the wave it is on
    // and what it is doing, kept with the game; the games playing listed
    // best wave first from an index.
    "ALTER TABLE live_games ADD COLUMN wave INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE live_games ADD COLUMN status TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX live_games_by_wave ON live_games (state, wave DESC, started_at DESC, id);",
};

// The readers lent to table reads, beside the one writer.
constexpr int kReaders = 4;

// Why a call failed, in words that name the cause: SQLite says "database or
// disk is full" for a full disk, and a write the kernel refused names its
// errno.
std::string failure(sqlite3* db) {
    // SQLite's extended code keeps the primary code in its low byte, hence the masks below:
    // SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, SQLITE_IOERR. The code, the errno and the
    // message all describe the connection's latest failed call, so failure() has to run before
    // anything else is done on that connection.
    const int code = sqlite3_extended_errcode(db);
    const int os = sqlite3_system_errno(db);
    // A full disk can reach here as SQLITE_FULL or as an I/O error whose errno is ENOSPC or EDQUOT
    // (the user's quota), so both the code and the errno are looked at.
    if ((code & 0xff) == SQLITE_FULL || os == ENOSPC || os == EDQUOT)
        return std::string("the disk is full (") + sqlite3_errmsg(db) + ")";
    // This comes before the general I/O case, which would otherwise take it and lose the words
    // about the file's size.
    if (os == EFBIG) return std::string("the file may grow no larger (") + sqlite3_errmsg(db) + ": " + std::strerror(os) + ")";
    if ((code & 0xff) == SQLITE_IOERR && os != 0)
        return std::string(sqlite3_errmsg(db)) + ": " + std::strerror(os);
    return sqlite3_errmsg(db);
}

// The file holds the hashes of the players' tokens: it, and the files
// SQLite keeps beside it (which take its mode), are for the server's user
// alone, whatever the umask, and a file an older server made readable to
// all is made private. A link is not followed.
void makePrivate(const std::string& path) {
    // Created with mode 0600, a new file is private from its first moment, since a umask can take
    // bits away but add none. With O_NOFOLLOW the open fails when the path's last part is a link.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) throw std::runtime_error("cannot open the database " + path + ": " + std::strerror(errno));
    struct stat st {};
    // The tests stop at the first that fails, and the mode is changed just when group or others
    // hold some right: 0644 & 0077 is 0044, so fchmod runs, while 0600 & 0077 is 0 and the file is
    // left as it is. Working on the open descriptor rather than the path means the file checked is
    // the file changed.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ((st.st_mode & 0077) == 0 || ::fchmod(fd, 0600) == 0);
    // Saved at once, because the close that follows may set errno itself.
    const int error = errno;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot make the database " + path + " private: " + std::strerror(error));
    // These may be left from an earlier run with that run's mode. One that is not there is
    // skipped, and a failure to change one does not stop the start.
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
        const std::string other = path + beside;
        // There is no O_CREAT here: SQLite makes these files when it needs them. O_NONBLOCK keeps
        // the open from waiting if the name turns out to be a pipe with no writer.
        const int f = ::open(other.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (f < 0) continue;
        if (::fstat(f, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0077) != 0) ::fchmod(f, 0600);
        ::close(f);
    }
}

// Owns one prepared statement for as long as its connection is used. It must be destroyed before
// the connection is closed, since sqlite3_close refuses a connection that still has statements;
// the destructors and error paths below reset their Statements first for this reason.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and used many times.
        // On an error stmt_ is left null, so the exception from the constructor leaves nothing to
        // finalize.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot prepare a statement: " + failure(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A statement's use: bound, stepped, and reset when done.
class Use {
public:
    // Borrows the Statement, so two Uses of the same one must not overlap: the second would rebind
    // or reset rows the first is still reading. Callers give each Use a block, a loop turn or a
    // whole function of its own.
    Use(sqlite3* db, Statement& s) : db_(db), s_(s.get()) {}
    ~Use() {
        // Runs on exceptions and early returns too. Until a statement is reset it stays open: a
        // SELECT on a reader would hold its old snapshot, and an unfinished statement on the
        // writer can stand in the way of a COMMIT. Clearing the bindings frees the copies SQLite
        // made and leaves no value for the next use to inherit.
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    Use& bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, so a temporary
        // string, such as the day's end bound in addInTransaction, may be destroyed straight
        // after. The length is passed, so a zero byte inside does not cut the text.
        check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Use& bindNull(int i) {
        check(sqlite3_bind_null(s_, i));
        return *this;
    }
    Use& bindBlob(int i, const std::string& v) {
        // Bound as a blob, so the recording's column holds bytes and not text; text() reads such a
        // column back unchanged.
        check(sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // A row is there to read.
    bool step() {
        // Any result but a row or the end throws, including a lock still held by another
        // connection once the busy timeout has run out. Statements that return no rows do all
        // their work in one step and give false.
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error("database: " + failure(db_));
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(s_, col); }
    std::string text(int col) {
        // The pointer is fetched before the length, the order SQLite asks for, as the first call
        // may convert the value. A NULL column and an empty value both give a null pointer here
        // and come out as an empty string, so a caller that must tell them apart cannot use
        // text().
        const void* p = sqlite3_column_blob(s_, col);
        const int n = sqlite3_column_bytes(s_, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
    }
    // Reads by position, so the SELECT must list its columns exactly as GAME_COLUMNS does. The
    // seed travels as a 64-bit integer, so that one above 2147483647 comes back as the same
    // unsigned 32-bit value.
    GameRow row() {
        GameRow g;
        g.id = integer(0);
        g.name = text(1);
        g.waves = static_cast<int>(integer(2));
        g.seed = static_cast<std::uint32_t>(integer(3));
        g.day = text(4);
        g.submitted = text(5);
        return g;
    }
    // Reads by position in the order of LIVE_COLUMNS. The address and the name's key are not among
    // those columns, so a row read back does not carry them.
    LiveRow liveRow() {
        LiveRow r;
        r.id = text(0);
        r.name = text(1);
        r.tokenHash = text(2);
        r.seed = static_cast<std::uint32_t>(integer(3));
        r.started = text(4);
        r.startedAt = integer(5);
        r.heardAt = integer(6);
        r.lines = integer(7);
        r.bytes = integer(8);
        r.reads = integer(9);
        r.lastCheck = integer(10);
        r.lastKeyRead = integer(11);
        const auto state = liveStateNamed(text(12));
        // A state this program has no name for is an error rather than a default, so that such a
        // row is never handled as if it were playing or ended.
        if (!state) throw std::runtime_error("database: a live game in no known state");
        r.state = *state;
        r.endedAt = integer(13);
        r.storedGame = integer(14);
        r.refusal = text(15);
        r.answer = text(16);
        r.wave = integer(17);
        r.status = text(18);
        return r;
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw std::runtime_error("database: " + failure(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
};

// Pasted into the SQL as a string literal when compiled. Its order is the one Use::row() reads, so
// a column added or moved here must be moved there too.
#define GAME_COLUMNS "id, name, waves, seed, day, submitted"
// A table's part by key, from the index that holds it in order: ?1 waves,
// ?2 submitted, ?3 id (the key), ?4 the limit, ?5 the seed or name, ?6 the day.
#define TABLE_BELOW(INDEX, WHERE) \
    "SELECT " GAME_COLUMNS " FROM games INDEXED BY " INDEX " WHERE " WHERE "waves < ?1" \
    " ORDER BY waves DESC, submitted, id LIMIT ?4"
// The pair (submitted, id) is compared as one value, which lets a wave's part go on exactly after
// a given game: after submitted S and id 7 come id 8 of the same S, then later times. INDEXED BY
// makes preparing fail if the index is gone or cannot be used, instead of quietly falling back to
// a scan.
#define TABLE_WAVE(INDEX, WHERE)                                                                           \
    "SELECT " GAME_COLUMNS " FROM games INDEXED BY " INDEX " WHERE " WHERE "waves = ?1 AND (submitted, id) >" \
    " (?2, ?3) ORDER BY submitted, id LIMIT ?4"
// One order serves the SELECTs and the INSERT: column n for liveRow() is parameter n + 1 for
// bindLive(), so heard_at is column 6 and ?7. A new column has to be added here, in the INSERT's
// and UPDATE's parameters, and in both functions.
#define LIVE_COLUMNS                                                                                          \
    "id, name, token_hash, seed, started, started_at, heard_at, lines, bytes, reads, last_check, last_key_read," \
    " state, ended_at, stored_game, refusal, answer, wave, status"

// Two ways lead to the database. Writes, and a few reads, take mutex_ and use db_ with
// statements_; the other reads borrow a Reader through withReader. mutex_ is not recursive: the
// private helpers that use s() expect it to be held already, and code running under it must not
// call a public method that locks it again.
class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& path) {
        // Before SQLite opens the path, so that SQLite finds the file already there with its
        // private mode and gives the same mode to the files it puts beside it.
        makePrivate(path);
        // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so two threads
        // must never be in it at once. mutex_ keeps that rule for this connection, and lending
        // keeps it for the readers.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // Even a failed open usually gives a handle, which holds the message and must still be
            // closed. The message is copied out before the close; a null handle means there was no
            // memory for one.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open the database " + path + ": " + why);
        }
        // The destructor does not run for an object whose constructor throws, so the catch undoes
        // the same things in the same order: readers, statements, connection.
        try {
            // In milliseconds: a call that finds the file locked by another connection retries for
            // up to ten seconds before it fails.
            sqlite3_busy_timeout(db_, 10000);
            // Foreign keys are off by default and are set for each connection, outside a
            // transaction. The ON DELETE CASCADE of live_lines, game_prefixes and game_stories
            // depends on this line. With synchronous=FULL the log is synced at each commit, so a
            // committed game outlasts a loss of power.
            exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
            // The order matters: the statements name tables, columns and indexes that the
            // migrations make, so preparing them on an older schema would fail. The readers
            // prepare the same statements and therefore come last.
            migrate();
            prepare();
            for (int i = 0; i < kReaders; ++i) readers_.push_back(std::make_unique<Reader>(path));
        } catch (...) {
            readers_.clear();
            statements_.reset();
            sqlite3_close(db_);
            throw;
        }
        // idle_ holds plain pointers into readers_, which owns the connections and is not changed
        // again until the store is destroyed.
        for (auto& r : readers_) idle_.push_back(r.get());
    }
    ~SqliteStore() override {
        readers_.clear();
        statements_.reset();
        sqlite3_close(db_);
    }

    // Stores a game in one transaction, or says why not. The decision is made by addInTransaction;
    // here its kind is turned into a commit or a rollback.
    AddResult addGame(const NewGame& g) override {
        std::lock_guard lock(mutex_);
        // version_ moves after the commit, never before: whoever reads the new version then finds
        // the new game. If it moved first, an answer built from the old tables could be kept under
        // the new number and would not be made again.
        const AddResult result = inTransaction([&] {
            AddResult result = addInTransaction(g);
            // The four refusals roll back, which also undoes the name claimed and the old budget
            // rows pruned on the way. AlreadyStored commits.
            const bool keep = result.kind != AddResult::Kind::NameTaken &&
                              result.kind != AddResult::Kind::ContinuesAnother &&
                              result.kind != AddResult::Kind::BeginsAnother &&
                              result.kind != AddResult::Kind::OverBudget;
            return std::pair(keep, result);
        });
        // A game added, or one that took another's place, changes the tables.
        if (result.kind == AddResult::Kind::Added || result.kind == AddResult::Kind::Replaced) ++version_;
        return result;
    }

    std::vector<GameRow> table(const TableQuery& q) override {
        return withReader([&](sqlite3* db, Statements& s) {
            // Which statements read this table's parts, and what they are given.
            int part = 0;
            // `part` indexes both s.wave and s.below, so these numbers and the order of the two
            // arrays' initializers must agree. A player comes first, even when a seed is given
            // too, and firstDay counts just beside a seed: a seed with a first day gives 2, a seed
            // alone 1, neither 0.
            if (q.player)
                part = 3;
            else if (q.seed)
                part = q.firstDay ? 2 : 1;
            auto rows = [&](Statement& st, const std::optional<std::string>& day, const TableKey& key, int limit) {
                Use use(db, st);
                // The `below` statements do not mention ?2 and ?3, yet binding them is accepted,
                // because SQLite counts parameters up to the highest number used, here at least 4.
                // A number above the highest is refused and check() throws, so ?5 is bound just
                // for the tables that have it.
                use.bind(1, key.waves).bind(2, key.submitted).bind(3, key.id).bind(4, limit);
                if (q.player)
                    use.bind(5, *q.player);
                else if (q.seed)
                    use.bind(5, static_cast<std::int64_t>(*q.seed));
                // Only the statements of part 2 have a ?6, so a day must be passed for that table
                // and for no other. Left unbound there it would be NULL, which matches no row.
                if (day) use.bind(6, *day);
                std::vector<GameRow> out;
                while (use.step()) out.push_back(use.row());
                return out;
            };
            TableReads reads;
            // The two reads together walk a table in order: restOfWave finishes the wave of a
            // given key, and below goes on with the games of fewer waves. below(12) starts with
            // the best wave under 12, whichever that is, so the games of 12 waves must have been
            // read already.
            reads.restOfWave = [&](const std::optional<std::string>& day, const TableKey& after, int limit) {
                return rows(s.wave[part], day, after, limit);
            };
            reads.below = [&](const std::optional<std::string>& day, int waves, int limit) {
                return rows(s.below[part], day, TableKey{waves, {}, 0}, limit);
            };
            // The counts cover the games of all seeds and players, so they fit this table alone.
            // For the others both functions are left empty.
            if (part == 0)
                reads.waveCounts = [&] {
                    std::vector<std::pair<int, std::int64_t>> counts;
                    Use use(db, s.waveCounts);
                    while (use.step()) counts.emplace_back(static_cast<int>(use.integer(0)), use.integer(1));
                    return counts;
                };
            if (part == 0)
                reads.dayCounts = [&](int waves, const std::string& after, int limit) {
                    std::vector<std::pair<std::string, std::int64_t>> counts;
                    Use use(db, s.dayCounts);
                    // Days come in ascending order, strictly after `after`, so the last day of one
                    // batch can be given as the start of the next.
                    use.bind(1, waves).bind(2, after).bind(3, limit);
                    while (use.step()) counts.emplace_back(use.text(0), use.integer(1));
                    return counts;
                };
            // The lambdas refer to locals of this call and to the borrowed reader, so readTable
            // must be done with them when it returns.
            return readTable(q, reads);
        });
    }

    std::optional<GameRow> game(std::int64_t id) override {
        return withReader([&](sqlite3* db, Statements& s) -> std::optional<GameRow> {
            Use use(db, s.game);
            use.bind(1, id);
            if (!use.step()) return std::nullopt;
            return use.row();
        });
    }

    std::vector<std::pair<std::int64_t, std::string>> gamesWithoutIdentity(int limit) override {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::int64_t, std::string>> rows;
        // Picks games with neither an identity nor acts. setPlayed gives each game it handles one
        // or the other, so calling the two in turn moves through the old games and comes to an
        // end.
        Use use(db_, s().unplayed);
        use.bind(1, limit);
        while (use.step()) rows.emplace_back(use.integer(0), use.text(1));
        return rows;
    }

    // Records what a replay found for an old game. A null `played`, or one without an identity,
    // means that none was found, and the game is marked so that it is not picked again.
    void setPlayed(std::int64_t id, const NewGame* played) override {
        std::lock_guard lock(mutex_);
        inTransaction([&] {
            bool set = false;
            if (played && !played->identity.empty()) {
                Use use(db_, s().setPlayed);
                use.bind(1, id);
                bindPlayed(use, *played, 2);
                use.step();
                // The update touches no row when the game already has an identity or when another
                // game holds this one. The count then is 0 and the game falls to setUnplayed,
                // which writes acts = -1 if it still has no identity. The count is that of the
                // latest finished change, so no other write may come between.
                set = sqlite3_changes(db_) > 0;
            }
            if (set) {
                keepPrefixes(id, *played);
            } else {
                Use use(db_, s().setUnplayed);
                use.bind(1, id).step();
            }
            // The 0 has no meaning: inTransaction needs a second value to give back. None of the
            // columns written here appear in a table, so version_ stays as it is.
            return std::pair{true, 0};
        });
    }

    std::optional<std::string> recording(std::int64_t id) override {
        return withReader([&](sqlite3* db, Statements& s) -> std::optional<std::string> {
            Use use(db, s.recording);
            use.bind(1, id);
            if (!use.step()) return std::nullopt;
            return use.text(0);
        });
    }

    void keepStory(std::int64_t id, const std::string& story) override {
        std::lock_guard lock(mutex_);
        // The first story kept for a game stays, and a second one is ignored without an error.
        // When a recording is replaced, replaceWith deletes the old story, which makes room for
        // the new one. An id with no game breaks the foreign key and throws.
        Use use(db_, s().storyKeep);
        use.bind(1, id).bind(2, story);
        use.step();
    }

    std::optional<std::string> story(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        Use use(db_, s().storyGet);
        use.bind(1, id);
        if (!use.step()) return std::nullopt;
        return use.text(0);
    }

    std::int64_t gameCount() override {
        return withReader([&](sqlite3* db, Statements& s) {
            // count(*) gives exactly one row, even for an empty table, so the step's result need
            // not be looked at.
            Use use(db, s.count);
            use.step();
            return use.integer(0);
        });
    }

    // Read without mutex_, which is why the counter is atomic. It lives in memory and starts at 0
    // with each store opened, so its values mean nothing across restarts.
    std::uint64_t gamesVersion() override { return version_; }

    // Checks and insert share one transaction, so two starts cannot both take the last free place.
    // The first check that fails decides the answer: the name, then the limits for all games, the
    // token and the address. The name is checked but not claimed here; that happens when a game is
    // added.
    LiveStart startLive(const LiveRow& row, const std::vector<std::string>& lines, LiveCaps caps) override {
        std::lock_guard lock(mutex_);
        return inTransaction([&] {
            if (!ownedBy(row.name, row.nameKey, row.tokenHash)) return std::pair(false, LiveStart::NameTaken);
            {
                Use use(db_, s().liveUnfinished);
                use.step();
                // The new game is not in the count yet, hence >=: with a limit of 2, one
                // unfinished game lets this one in and two refuse it. Games in the state 'ending'
                // still hold their place.
                if (use.integer(0) >= caps.all) return std::pair(false, LiveStart::Full);
            }
            {
                Use use(db_, s().liveOfToken);
                use.bind(1, row.tokenHash).step();
                if (use.integer(0) >= caps.perToken) return std::pair(false, LiveStart::TokenFull);
            }
            {
                Use use(db_, s().liveOfAddress);
                use.bind(1, row.address).step();
                if (use.integer(0) >= caps.perAddress) return std::pair(false, LiveStart::AddressFull);
            }
            {
                Use use(db_, s().liveInsert);
                // Fills ?7 to ?19; the lines below fill ?1 to ?6, so between them each of the
                // nineteen parameters gets a value.
                bindLive(use, row);
                use.bind(1, row.id).bind(2, row.name).bind(3, row.tokenHash).bind(4, row.seed);
                use.bind(5, row.started).bind(6, row.startedAt);
                use.step();
            }
            {
                // The address is not one of LIVE_COLUMNS, so the insert leaves its default, and
                // this sets it within the same transaction. liveOfAddress counts by it.
                Use use(db_, s().liveAddress);
                use.bind(1, row.id).bind(2, row.address).step();
            }
            // After the row, because live_lines refers to it. The lines are numbered from 1, and
            // updateLive goes on from the row's own count, so row.lines must already include
            // these.
            insertLines(row.id, 0, lines);
            return std::pair(true, LiveStart::Started);
        });
    }

    // Returns whether the game exists, not whether it changed: an `update` that declines gives
    // true with nothing written. `update` runs with mutex_ held and the transaction open, so it
    // must not call a method of the store that locks mutex_.
    bool updateLive(const std::string& id, const LiveUpdate& update) override {
        std::lock_guard lock(mutex_);
        return inTransaction([&] {
            std::optional<LiveRow> before = liveRow(id);
            if (!before) return std::pair(false, false);
            LiveRow row = *before;
            std::vector<std::string> added;
            if (!update(row, added)) return std::pair(false, true);
            // The new lines are numbered from the old count, so the counts must agree: 40 lines
            // before and 3 added have to give 43. Otherwise a later batch would clash with a
            // number already used or leave a gap. The exception rolls the transaction back.
            if (row.lines != before->lines + static_cast<std::int64_t>(added.size()))
                throw std::logic_error("a live game's lines and its count differ");
            insertLines(id, before->lines, added);
            Use use(db_, s().liveUpdate);
            // Writes only the fields bindLive covers. A change `update` makes to the id, name,
            // token, seed or start of the row is not stored.
            bindLive(use, row);
            use.bind(1, id);
            use.step();
            return std::pair(true, true);
        });
    }

    std::optional<LiveRow> liveGame(const std::string& id) override {
        return withReader([&](sqlite3* db, Statements& s) -> std::optional<LiveRow> {
            Use use(db, s.liveGet);
            use.bind(1, id);
            if (!use.step()) return std::nullopt;
            return use.liveRow();
        });
    }

    std::vector<std::string> liveLines(const std::string& id, std::int64_t after, std::int64_t through) override {
        return withReader([&](sqlite3* db, Statements& s) {
            std::vector<std::string> lines;
            Use use(db, s.liveLines);
            use.bind(1, id).bind(2, after).bind(3, through);
            while (use.step()) lines.push_back(use.text(0));
            return lines;
        });
    }

    std::vector<LiveRow> playingLive(int limit) override {
        return withReader([&](sqlite3* db, Statements& s) {
            std::vector<LiveRow> rows;
            Use use(db, s.livePlaying);
            use.bind(1, limit);
            while (use.step()) rows.push_back(use.liveRow());
            return rows;
        });
    }

    std::vector<std::string> quietLive(std::int64_t heardBefore) override {
        std::lock_guard lock(mutex_);
        std::vector<std::string> ids;
        // Takes in the 'ending' games as well as the playing ones, so that a game whose ending was
        // never finished is found too. A game heard at exactly `heardBefore` is not listed.
        Use use(db_, s().liveQuiet);
        use.bind(1, heardBefore);
        while (use.step()) ids.push_back(use.text(0));
        return ids;
    }

    void forgetLive(std::int64_t endedBefore) override {
        std::lock_guard lock(mutex_);
        // An ended_at of 0 stands for a game not over, which the statement leaves alone. The lines
        // of the games deleted go with them through the cascade.
        Use use(db_, s().liveForget);
        use.bind(1, endedBefore);
        use.step();
    }

    int keyNames(int most, const std::function<std::string(const std::string&)>& keyOf) override {
        std::lock_guard lock(mutex_);
        return inTransaction([&] {
            std::vector<std::string> names;
            {
                // The names are gathered first and the reading statement is reset before the
                // updates. Writing name_key while walking the rows that lack one would change the
                // very set being read.
                Use use(db_, s().unkeyed);
                use.bind(1, most);
                while (use.step()) names.push_back(use.text(0));
            }
            for (const std::string& name : names) {
                Use use(db_, s().setKey);
                use.bind(1, name).bind(2, keyOf(name)).step();
            }
            // A result below `most` means no names without a key are left. keyOf runs under
            // mutex_, so `most` also bounds how long other writers wait.
            return std::pair(true, static_cast<int>(names.size()));
        });
    }

    void moveToken(const std::string& from, const std::string& to) override {
        std::lock_guard lock(mutex_);
        inTransaction([&] {
            // Both moves commit together, so a player's names and unfinished live games never
            // belong to different tokens. Each Use is a temporary that ends with its line. Live
            // games already over keep the old hash.
            Use(db_, s().moveNames).bind(1, from).bind(2, to).step();
            Use(db_, s().moveLive).bind(1, from).bind(2, to).step();
            return std::pair(true, 0);
        });
    }

    // One process alone on the file: there is nobody else to hear.
    std::unique_ptr<LiveListener> listenLive(std::function<void(const std::string&)>,
                                             std::function<void()>) override {
        return nullptr;
    }

private:
    struct Statements {
        // Compiles the whole set against one connection, so SQL that does not fit the schema fails
        // when the store is opened rather than at its first use. The readers compile the writing
        // statements too, which writes nothing; query_only would refuse them when stepped.
        explicit Statements(sqlite3* db)
            : claim(db, "INSERT INTO players (name, token_hash, name_key) VALUES (?1, ?2, ?3)"
                        " ON CONFLICT (name) DO NOTHING RETURNING name"),
              unclaim(db, "DELETE FROM players WHERE name = ?1"),
              owner(db, "SELECT token_hash FROM players WHERE name = ?1"),
              owners(db, "SELECT name, token_hash FROM players WHERE name = ?1 OR name_key = ?2"),
              unkeyed(db, "SELECT name FROM players WHERE name_key IS NULL LIMIT ?1"),
              setKey(db, "UPDATE players SET name_key = ?2 WHERE name = ?1"),
              moveNames(db, "UPDATE players SET token_hash = ?2 WHERE token_hash = ?1"),
              moveLive(db, "UPDATE live_games SET token_hash = ?2 WHERE token_hash = ?1 AND state IN ('playing', 'ending')"),
              insert(db,
                     "INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording, identity, acts,"
                     " anchor_level, anchor_hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"
                     " ON CONFLICT DO NOTHING RETURNING id"),
              replace(db,
                      "UPDATE games SET name = ?2, waves = ?3, game_hash = ?4, recording = ?5, identity = ?6,"
                      " acts = ?7, anchor_level = ?8, anchor_hash = ?9 WHERE id = ?1"),
              byHash(db, "SELECT " GAME_COLUMNS " FROM games WHERE game_hash = ?1"),
              byIdentity(db, "SELECT " GAME_COLUMNS " FROM games WHERE identity = ?1"),
              byAnchor(db,
                       "SELECT g.id, g.name, p.token_hash, g.acts, g.identity, g.submitted FROM games g JOIN players p"
                       " ON p.name = g.name WHERE g.anchor_level = ?1 AND g.anchor_hash = ?2 ORDER BY g.id LIMIT ?3"),
              byPrefix(db,
                       "SELECT g.id, g.name, p.token_hash, g.acts, g.identity, g.submitted FROM game_prefixes x"
                       " JOIN games g ON g.id = x.game JOIN players p ON p.name = g.name"
                       " WHERE x.level = ?1 AND x.hash = ?2 ORDER BY g.id LIMIT ?3"),
              prefixInsert(db, "INSERT INTO game_prefixes (level, hash, game) VALUES (?1, ?2, ?3) ON CONFLICT DO NOTHING"),
              prefixDelete(db, "DELETE FROM game_prefixes WHERE game = ?1"),
              budgetPrune(db, "DELETE FROM storage_budgets WHERE who = ?1 AND day < ?2"),
              budgetGet(db, "SELECT bytes FROM storage_budgets WHERE who = ?1 AND day = ?2"),
              budgetAdd(db, "INSERT INTO storage_budgets (who, day, bytes) VALUES (?1, ?2, ?3)"
                            " ON CONFLICT (who, day) DO UPDATE SET bytes = bytes + excluded.bytes"),
              unplayed(db, "SELECT id, recording FROM games WHERE identity IS NULL AND acts IS NULL ORDER BY id LIMIT ?1"),
              setPlayed(db,
                        "UPDATE games SET identity = ?2, acts = ?3, anchor_level = ?4, anchor_hash = ?5 WHERE id = ?1"
                        " AND identity IS NULL AND NOT EXISTS (SELECT 1 FROM games WHERE identity = ?2)"),
              setUnplayed(db, "UPDATE games SET acts = -1 WHERE id = ?1 AND identity IS NULL"),
              // The games of more waves or as many, less those of its waves
              // after it: those of later days, counted by day, and those of
              // its day after it, found from its key in the index. ?1 waves,
              // ?2 day, ?3 submitted, ?4 id, ?5 the day's end.
              place(db,
                    "SELECT (SELECT coalesce(sum(games), 0) FROM wave_counts WHERE waves >= ?1)"
                    " - (SELECT coalesce(sum(games), 0) FROM wave_day_counts WHERE waves = ?1 AND day > ?2)"
                    " - (SELECT count(*) FROM games INDEXED BY games_by_rank WHERE waves = ?1 AND submitted >= ?3"
                    " AND submitted < ?5 AND day = ?2 AND (submitted > ?3 OR id > ?4))"),
              waveCounts(db, "SELECT waves, games FROM wave_counts WHERE games > 0 ORDER BY waves DESC"),
              dayCounts(db, "SELECT day, games FROM wave_day_counts WHERE waves = ?1 AND day > ?2 AND games > 0"
                            " ORDER BY day LIMIT ?3"),
              below{{db, TABLE_BELOW("games_by_rank", "")},
                    {db, TABLE_BELOW("games_by_seed", "seed = ?5 AND ")},
                    {db, TABLE_BELOW("games_by_seed_day", "seed = ?5 AND day = ?6 AND ")},
                    {db, TABLE_BELOW("games_by_player", "name = ?5 AND ")}},
              wave{{db, TABLE_WAVE("games_by_rank", "")},
                   {db, TABLE_WAVE("games_by_seed", "seed = ?5 AND ")},
                   {db, TABLE_WAVE("games_by_seed_day", "seed = ?5 AND day = ?6 AND ")},
                   {db, TABLE_WAVE("games_by_player", "name = ?5 AND ")}},
              game(db, "SELECT " GAME_COLUMNS " FROM games WHERE id = ?1"),
              recording(db, "SELECT recording FROM games WHERE id = ?1"),
              count(db, "SELECT count(*) FROM games"),
              liveUnfinished(db, "SELECT count(*) FROM live_games WHERE state IN ('playing', 'ending')"),
              liveOfToken(db, "SELECT count(*) FROM live_games WHERE token_hash = ?1 AND state IN ('playing', 'ending')"),
              liveOfAddress(db, "SELECT count(*) FROM live_games WHERE address = ?1 AND state IN ('playing', 'ending')"),
              liveAddress(db, "UPDATE live_games SET address = ?2 WHERE id = ?1"),
              liveInsert(db, "INSERT INTO live_games (" LIVE_COLUMNS ") VALUES"
                             " (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)"),
              liveUpdate(db,
                         "UPDATE live_games SET heard_at = ?7, lines = ?8, bytes = ?9, reads = ?10, last_check = ?11,"
                         " last_key_read = ?12, state = ?13, ended_at = ?14, stored_game = ?15, refusal = ?16,"
                         " answer = ?17, wave = ?18, status = ?19 WHERE id = ?1"),
              liveGet(db, "SELECT " LIVE_COLUMNS " FROM live_games WHERE id = ?1"),
              lineInsert(db, "INSERT INTO live_lines (game, number, line) VALUES (?1, ?2, ?3)"),
              liveLines(db, "SELECT line FROM live_lines WHERE game = ?1 AND number > ?2 AND number <= ?3"
                            " ORDER BY number"),
              livePlaying(db, "SELECT " LIVE_COLUMNS " FROM live_games INDEXED BY live_games_by_wave"
                              " WHERE state = 'playing' ORDER BY wave DESC, started_at DESC, id LIMIT ?1"),
              liveQuiet(db, "SELECT id FROM live_games WHERE state IN ('playing', 'ending') AND heard_at < ?1"),
              liveForget(db, "DELETE FROM live_games WHERE ended_at > 0 AND ended_at < ?1"),
              storyKeep(db, "INSERT INTO game_stories (game, story) VALUES (?1, ?2) ON CONFLICT (game) DO NOTHING"),
              storyGet(db, "SELECT story FROM game_stories WHERE game = ?1"),
              storyForget(db, "DELETE FROM game_stories WHERE game = ?1") {}
        // Members are built in the order they are declared, whatever the order of the
        // initializers, so the two lists are best kept alike.
        Statement claim, unclaim, owner, owners, unkeyed, setKey, moveNames, moveLive, insert, replace, byHash,
            byIdentity, byAnchor, byPrefix, prefixInsert, prefixDelete, budgetPrune, budgetGet, budgetAdd, unplayed,
            setPlayed, setUnplayed, place, waveCounts, dayCounts;
        // Each of a table's parts: all games, a seed's, a seed's of a day, a player's.
        Statement below[4], wave[4];
        Statement game, recording, count;
        Statement liveUnfinished, liveOfToken, liveOfAddress, liveAddress, liveInsert, liveUpdate, liveGet, lineInsert,
            liveLines, livePlaying, liveQuiet,
            liveForget;
        Statement storyKeep, storyGet, storyForget;
    };

    // `work` returns whether to commit, and what to give back.
    template <class Work>
    typename std::invoke_result_t<Work>::second_type inTransaction(Work work) {
        // IMMEDIATE takes the write lock at the start. A transaction that began by reading and
        // asked for the lock later could be refused at once, without the busy timeout's wait, if
        // another connection had written meanwhile.
        exec("BEGIN IMMEDIATE");
        try {
            // `work` has returned before COMMIT runs, so the Uses inside it are gone and their
            // statements reset. If the COMMIT itself fails, exec throws and the catch rolls back.
            auto [commit, result] = work();
            exec(commit ? "COMMIT" : "ROLLBACK");
            return result;
        } catch (...) {
            rollBack();
            throw;
        }
    }

    // Reads through the writer's connection, so inside a transaction it sees what that transaction
    // has done so far; a reader would see the last commit.
    std::optional<LiveRow> liveRow(const std::string& id) {
        Use use(db_, s().liveGet);
        use.bind(1, id);
        if (!use.step()) return std::nullopt;
        return use.liveRow();
    }

    // The fields a row's change may move, at ?7 to ?19.
    static void bindLive(Use& use, const LiveRow& row) {
        use.bind(7, row.heardAt).bind(8, row.lines).bind(9, row.bytes).bind(10, row.reads);
        use.bind(11, row.lastCheck).bind(12, row.lastKeyRead).bind(13, std::string(liveStateName(row.state)));
        use.bind(14, row.endedAt).bind(15, row.storedGame).bind(16, row.refusal).bind(17, row.answer);
        use.bind(18, row.wave).bind(19, row.status);
    }

    void insertLines(const std::string& id, std::int64_t after, const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            // `after` is raised before it is bound: with 40 lines stored, the first new one gets
            // 41. A number already taken breaks the primary key and throws.
            Use use(db_, s().lineInsert);
            use.bind(1, id).bind(2, ++after).bind(3, line);
            use.step();
        }
    }

    Statements& s() { return *statements_; }

    // Whether the name is the token's: held by it, or not held, and no name
    // of its key another token's.
    bool ownedBy(const std::string& name, const std::string& key, const std::string& tokenHash) {
        // Suppose tokens A and B hold x1 and x2, two names of one key. x1 is still A's, because
        // the row of the exact name decides alone. A new x3 of that key is refused to both, as
        // each meets a row of the other's. With no row at all the name is free.
        Use use(db_, s().owners);
        use.bind(1, name).bind(2, key);
        bool ours = true;
        while (use.step()) {
            if (use.text(0) == name) return use.text(1) == tokenHash;
            ours = ours && use.text(1) == tokenHash;
        }
        return ours;
    }

    // Decides what becomes of an upload, in a fixed order: the name, then the same game already
    // stored, then a stored game this one continues, then one this one merely begins, and last a
    // new game. It must run in a transaction, since the refusals return after writes that addGame
    // undoes.
    AddResult addInTransaction(const NewGame& g) {
        AddResult result;
        if (!ownedBy(g.name, g.nameKey, g.tokenHash)) {
            result.kind = AddResult::Kind::NameTaken;
            return result;
        }
        bool claimed = false;
        {
            Use use(db_, s().claim);
            // Before any game is written, because games.name refers to players. RETURNING gives a
            // row just when the name was new, so `claimed` tells whether this call made it.
            claimed = use.bind(1, g.name).bind(2, g.tokenHash).bind(3, g.nameKey).step();
        }
        if (auto stored = existing(g)) {
            result.kind = AddResult::Kind::AlreadyStored;
            result.game = *stored;
            // The same game under another token changes hands when takesCopy allows it; a game
            // already this token's stays as it is, AlreadyStored.
            if (takesCopy(g, stored->submitted) && ownerOf(stored->name) != g.tokenHash) {
                if (!withinBudgets(g, result)) return result;
                replaceWith(stored->id, g);
                result.kind = AddResult::Kind::Replaced;
                // The stored row keeps its id, seed, day and submission time. Name and waves are
                // the only columns of GameRow that the replacement writes, so they are the only
                // ones to correct here.
                result.game.name = g.name;
                result.game.waves = g.waves;
            }
        } else if (auto continued = continuedGames(g); !continued.empty()) {
            // The first continued game that belongs to another token and that takesCopy does not
            // yield. One such game is enough to refuse the upload, even if it also continues a
            // game of the player's own.
            const StoredPrefix* another = nullptr;
            for (const StoredPrefix& p : continued)
                if (p.tokenHash != g.tokenHash && !takesCopy(g, p.submitted) && !another) another = &p;
            // The longest of the player's own games it continues takes it in.
            const StoredPrefix* own = &continued.front();
            // The comparison is strict, so among equals the earliest in the list stays: acts of
            // 40, 75 and 75 pick the second.
            for (const StoredPrefix& p : continued)
                if (p.acts > own->acts) own = &p;
            const std::int64_t id = another ? another->id : own->id;
            if (!another && !withinBudgets(g, result)) return result;
            if (!another) replaceWith(id, g);
            result.kind = another ? AddResult::Kind::ContinuesAnother : AddResult::Kind::Replaced;
            // Read again after the replacement, so the result shows the new name and waves. For a
            // refusal it shows the other player's game, untouched.
            Use use(db_, s().game);
            use.bind(1, id);
            if (!use.step()) throw std::runtime_error("database: a game just read is not there");
            result.game = use.row();
            if (another) return result;
        } else if (const auto begun = begunGames(g); begunBy(g, begun)) {
            // The upload is refused and the stored game goes back in the result. Like the other
            // refusals it returns before a place is worked out.
            result.kind = AddResult::Kind::BeginsAnother;
            Use use(db_, s().game);
            use.bind(1, begunBy(g, begun)->id);
            if (!use.step()) throw std::runtime_error("database: a game just read is not there");
            result.game = use.row();
            return result;
        } else {
            if (!withinBudgets(g, result)) return result;
            {
                Use use(db_, s().insert);
                use.bind(1, g.name).bind(2, g.waves).bind(3, static_cast<std::int64_t>(g.seed)).bind(4, g.day);
                use.bind(5, g.submitted).bind(6, g.gameHash).bindBlob(7, g.recording);
                bindPlayed(use, g, 8);
                // The insert does nothing on a conflict and then returns no row, so a missing row
                // means that some unique value was taken after all. Throwing rolls back the budget
                // charge with it.
                if (!use.step()) throw std::runtime_error("database: the game could not be stored");
            }
            result.kind = AddResult::Kind::Added;
            // The row is read back for its id, which the prefixes need, and for the values as the
            // database holds them.
            auto stored = existing(g);
            if (!stored) throw std::runtime_error("database: the game just stored is not there");
            result.game = *stored;
            keepPrefixes(stored->id, g);
        }
        // A game already stored claims no name.
        if (claimed && result.kind == AddResult::Kind::AlreadyStored) {
            // Only a name this very call inserted is removed. When a copy was taken over, the kind
            // has become Replaced by now and the name stays, because the game's row refers to it.
            Use use(db_, s().unclaim);
            use.bind(1, g.name).step();
        }
        // The triggers have already counted this game, so it counts itself and places start at 1.
        // Say 7 games have at least its waves, 2 with equal waves are of later days and 1 came
        // after it the same day: its place is 7 - 2 - 1 = 4.
        Use use(db_, s().place);
        use.bind(1, result.game.waves).bind(2, result.game.day).bind(3, result.game.submitted);
        // "U" follows "T", so the day with "U" sorts after every time written as that day, a "T"
        // and the hour. This bounds the stretch of the index that is counted.
        use.bind(4, result.game.id).bind(5, result.game.day + "U").step();
        result.place = use.integer(0);
        return result;
    }

    std::string ownerOf(const std::string& name) {
        Use use(db_, s().owner);
        use.bind(1, name);
        // An empty string stands for a name nobody holds.
        return use.step() ? use.text(0) : std::string();
    }

    // The game already stored as this one: the same identity, or, stored
    // before there were identities, the same text.
    std::optional<GameRow> existing(const NewGame& g) {
        // The text's hash is tried even when this game has an identity, because a game stored
        // earlier may have none yet. game_hash is unique as well, so without this second look-up
        // the insert would meet a conflict.
        if (!g.identity.empty()) {
            Use use(db_, s().byIdentity);
            use.bind(1, g.identity);
            if (use.step()) return use.row();
        }
        Use use(db_, s().byHash);
        use.bind(1, g.gameHash);
        if (use.step()) return use.row();
        return std::nullopt;
    }

    // The stored games whose acts are this one's first: one look-up by
    // anchor for each power of two of its acts.
    std::vector<StoredPrefix> continuedGames(const NewGame& g) {
        std::vector<StoredPrefix> found;
        // Each stored game has at most one anchor of its own; those equal to one of this game's
        // anchors are the candidates. Each look-up is limited to kPrefixesPerAnchor rows, and
        // continuedBy picks from what they gave.
        for (const auto& [level, hash] : g.anchorsWithin) {
            Use use(db_, s().byAnchor);
            use.bind(1, level).bind(2, hash).bind(3, kPrefixesPerAnchor);
            while (use.step()) found.push_back(
                    {use.integer(0), use.text(1), use.text(2), use.integer(3), use.text(4), use.text(5)});
        }
        return continuedBy(g, found);
    }

    // The stored games whose first acts are this one's first half or more:
    // one look-up by its own anchor.
    std::vector<StoredPrefix> begunGames(const NewGame& g) {
        std::vector<StoredPrefix> found;
        // The opposite search to continuedGames: game_prefixes holds the anchors within each
        // stored game, and this game's own anchor is looked for among them. Without an anchor
        // there is nothing to look for. The caller passes the candidates to begunBy.
        if (!g.anchorLevel) return found;
        Use use(db_, s().byPrefix);
        use.bind(1, *g.anchorLevel).bind(2, g.anchorHash).bind(3, kPrefixesPerAnchor);
        while (use.step())
            found.push_back({use.integer(0), use.text(1), use.text(2), use.integer(3), use.text(4), use.text(5)});
        return found;
    }

    // Charges the recording to every budget, or to none when one would pass
    // its bytes: then OverBudget in `result`.
    bool withinBudgets(const NewGame& g, AddResult& result) {
        const auto bytes = static_cast<std::int64_t>(g.recording.size());
        for (const StorageBudget& b : g.budgets) {
            {
                Use use(db_, s().budgetPrune);
                // Rows of earlier days no longer bear on any check, so they go whenever the same
                // `who` uploads again. Each budget keeps few rows without a separate clean-up.
                use.bind(1, b.who).bind(2, g.day).step();
            }
            Use use(db_, s().budgetGet);
            use.bind(1, b.who).bind(2, g.day);
            const std::int64_t used = use.step() ? use.integer(0) : 0;
            // Reaching the limit exactly is allowed: with 900 of 1000 bytes used, a recording of
            // 100 fits and one of 200 is refused. The charging waits for the second loop, after
            // each budget has passed.
            if (used + bytes > b.bytesADay) {
                result.kind = AddResult::Kind::OverBudget;
                result.overBudget = b.who;
                return false;
            }
        }
        for (const StorageBudget& b : g.budgets) {
            // Makes the day's row on the first charge and adds to it afterwards.
            Use use(db_, s().budgetAdd);
            use.bind(1, b.who).bind(2, g.day).bind(3, bytes).step();
        }
        return true;
    }

    void keepPrefixes(std::int64_t id, const NewGame& g) {
        {
            // The old rows go first: after a replacement they would describe the recording that
            // was replaced, and later uploads would be matched against it.
            Use use(db_, s().prefixDelete);
            use.bind(1, id).step();
        }
        for (const auto& [level, hash] : g.anchorsWithin) {
            Use use(db_, s().prefixInsert);
            use.bind(1, level).bind(2, hash).bind(3, id).step();
        }
    }

    // Puts a new recording in an existing row, which keeps its id and submission time. The caller
    // must have checked the right to the row and charged the budgets. A hash or identity already
    // held by another row throws, and the transaction is undone.
    void replaceWith(std::int64_t id, const NewGame& g) {
        {
            Use use(db_, s().replace);
            use.bind(1, id).bind(2, g.name).bind(3, g.waves).bind(4, g.gameHash).bindBlob(5, g.recording);
            bindPlayed(use, g, 6);
            use.step();
        }
        keepPrefixes(id, g);
        // The story was the recording replaced's: the new one's is kept after.
        Use use(db_, s().storyForget);
        use.bind(1, id).step();
    }

    // identity, acts, anchor_level, anchor_hash from ?first on.
    static void bindPlayed(Use& use, const NewGame& g, int first) {
        // Identity and acts are NULL together, which is what gamesWithoutIdentity looks for: a
        // game stored without them is picked up for a later replay.
        if (g.identity.empty())
            use.bindNull(first).bindNull(first + 1);
        else
            use.bind(first, g.identity).bind(first + 1, g.acts);
        if (g.anchorLevel)
            use.bind(first + 2, *g.anchorLevel).bind(first + 3, g.anchorHash);
        else
            use.bindNull(first + 2).bindNull(first + 3);
    }

    void exec(const char* sql) {
        // Runs every statement in the text in turn and stops at the first that fails, which lets a
        // migration be one string.
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("database: " + failure(db_));
    }

    // After a failure: the transaction undone, if SQLite has not undone it
    // already (it does on a full disk), so that the failure's own words are
    // the ones thrown on, never those of a second ROLLBACK.
    void rollBack() {
        // SQLite reports autocommit as 0 just while a transaction is open. The result of this
        // ROLLBACK is dropped on purpose, since the first failure is already on its way out.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // The schema's version is SQLite's user_version; each migration moves it
    // on by one in the same transaction.
    void migrate() {
        // The lock is taken before the version is read, so two processes opening one file cannot
        // both apply a migration: the second waits, then reads the version the first left.
        exec("BEGIN IMMEDIATE");
        try {
            std::int64_t version = 0;
            {
                // In a block of its own, so that the statement is finalized before the schema
                // changes.
                Statement get(db_, "PRAGMA user_version");
                Use use(db_, get);
                if (use.step()) version = use.integer(0);
            }
            const auto known = static_cast<std::int64_t>(std::size(kMigrations));
            // Refuses before anything is altered, since this program cannot know what a later
            // schema expects of it.
            if (version > known)
                throw std::runtime_error("the database is of a newer server (schema " + std::to_string(version) + ")");
            for (; version < known; ++version) {
                exec(kMigrations[version]);
                exec(("PRAGMA user_version = " + std::to_string(version + 1)).c_str());
            }
            exec("COMMIT");
        } catch (...) {
            rollBack();
            throw;
        }
    }

    void prepare() { statements_ = std::make_unique<Statements>(db_); }

    // A connection of its own that only reads, with its statements.
    struct Reader {
        explicit Reader(const std::string& path) {
            // Opened for writing although it only reads, because a WAL reader also works in the
            // shared -shm file. There is no CREATE flag: the writer has made the file by now.
            const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
            if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
                const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
                sqlite3_close(db);
                throw std::runtime_error("cannot open the database " + path + ": " + why);
            }
            sqlite3_busy_timeout(db, 10000);
            char* error = nullptr;
            // From here SQLite refuses statements that would change the database on this
            // connection, so a writing statement used here by mistake fails instead of going round
            // mutex_.
            if (sqlite3_exec(db, "PRAGMA query_only=ON", nullptr, nullptr, &error) != SQLITE_OK) {
                const std::string why = error ? error : "unknown error";
                // The message was allocated by SQLite and is the caller's to free; `why` has its
                // own copy.
                sqlite3_free(error);
                sqlite3_close(db);
                throw std::runtime_error("database: " + why);
            }
            try {
                statements = std::make_unique<Statements>(db);
            } catch (...) {
                sqlite3_close(db);
                throw;
            }
        }
        ~Reader() {
            // Done by hand because members are destroyed after this body, which would be too late:
            // the statements have to go before the close.
            statements.reset();
            sqlite3_close(db);
        }
        sqlite3* db = nullptr;
        std::unique_ptr<Statements> statements;
    };

    // Lends a reader to `call`, waiting for one if all are lent.
    template <class Call>
    std::invoke_result_t<Call, sqlite3*, Statements&> withReader(Call call) {
        Reader* r = nullptr;
        {
            std::unique_lock lock(readersMutex_);
            // The condition is checked again on each wake-up, under the lock, so a reader another
            // thread took first is not taken twice. A `call` must not itself call withReader: with
            // all readers lent to such calls, each would wait for the others.
            returned_.wait(lock, [&] { return !idle_.empty(); });
            r = idle_.back();
            idle_.pop_back();
        }
        // The reader goes back in a destructor, so it returns to the list even when the call
        // throws.
        struct Return {
            SqliteStore* store;
            Reader* r;
            ~Return() {
                std::lock_guard lock(store->readersMutex_);
                store->idle_.push_back(r);
                store->returned_.notify_one();
            }
        } giveBack{this, r};
        // The result is made and the call's Uses have reset their statements before giveBack runs,
        // so the next borrower finds the reader idle. Nothing that points into the reader may be
        // returned.
        return call(r->db, *r->statements);
    }

    sqlite3* db_ = nullptr;
    // Guards db_ and statements_, and is held for a whole transaction.
    std::mutex mutex_;
    std::unique_ptr<Statements> statements_;
    std::vector<std::unique_ptr<Reader>> readers_;
    // Guards idle_ alone. It is held to take or return a reader and not while a query runs, so a
    // slow read keeps no other reader from being lent.
    std::mutex readersMutex_;
    std::condition_variable returned_;
    std::vector<Reader*> idle_;
    std::atomic<std::uint64_t> version_{0};
};

}  // namespace

// Throws std::runtime_error when the file cannot be opened, made private or brought to this
// schema, so the caller gets either a store ready for use or the reason.
std::unique_ptr<Store> openSqliteStore(const std::string& path) { return std::make_unique<SqliteStore>(path); }

}  // namespace server
