// What every Store promises, whichever it is: one suite, run on SQLite and
// on PostgreSQL. The PostgreSQL is the tests' own, started by the CTest
// fixture postgres_cluster.sh, which writes its address where the suite
// reads it; each test begins on an empty database.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pqxx/pqxx>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/game_entry.h"
#include "server/game_played.h"
#include "server/player_name.h"
#include "server/store.h"

namespace {

namespace fs = std::filesystem;
using server::AddResult;
using server::GameRow;
using server::LiveRow;
using server::LiveStart;
using server::LiveState;
using server::NewGame;
using server::Store;
using server::TableKey;
using server::TableQuery;

NewGame newGame(const std::string& name, const std::string& token, const std::string& hash, int waves,
                std::uint32_t seed, const std::string& submitted) {
    NewGame g;
    g.name = name;
    g.nameKey = server::nameKey(name);
    g.tokenHash = token;
    g.gameHash = hash;
    g.recording = "seed " + std::to_string(seed) + "\nend 2000 quit\n# " + hash + "\n";
    g.waves = waves;
    g.seed = seed;
    g.day = submitted.substr(0, 10);
    g.submitted = submitted;
    return g;
}

// A game of `acts` acts, the first `shared` of them those every such game
// of its seed shares, the rest its own (told apart by `variant`).
NewGame playedGame(const std::string& name, const std::string& token, std::int64_t acts, std::int64_t shared,
                   int variant, const std::string& submitted, std::uint32_t seed = 5) {
    server::GamePlayed played;
    played.seed = seed;
    for (std::int64_t i = 1; i <= acts; ++i)
        played.acts.push_back({i * 3, i <= shared ? 's' : 'p', static_cast<std::uint64_t>(i <= shared ? i : i * 1000 + variant)});
    NewGame g = newGame(name, token, "text-" + std::to_string(acts) + "-" + std::to_string(variant) + "-" + submitted,
                        static_cast<int>(acts / 4), seed, submitted);
    server::describePlayed(g, played);
    return g;
}

LiveRow liveRow(const std::string& id, const std::string& name, const std::string& token, std::int64_t startedAt) {
    LiveRow r;
    r.id = id;
    r.name = name;
    r.nameKey = server::nameKey(name);
    r.tokenHash = token;
    r.seed = 4;
    r.started = "2027-01-01T00:00:00Z";
    r.startedAt = r.heardAt = startedAt;
    r.lines = 1;
    r.bytes = 7;
    return r;
}

// The fixture's address, written where the test finds it; empty without one.
std::string postgresUrl() {
    std::ifstream in(TENLANES_TEST_POSTGRES_FILE);
    std::string url;
    std::getline(in, url);
    return url;
}

class StoreContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            folder_ = fs::temp_directory_path() / ("tenlanes-store-" + std::to_string(::getpid()));
            fs::remove_all(folder_);
            fs::create_directories(folder_);
            store_ = server::openSqliteStore((folder_ / "games.sqlite").string());
            return;
        }
        if (!fs::exists(TENLANES_POSTGRES_BIN "/postgres"))
            GTEST_SKIP() << "PostgreSQL 15 is not installed here (" TENLANES_POSTGRES_BIN
                            "): tools/setup-debian.sh --tests installs it";
        const std::string url = postgresUrl();
        ASSERT_FALSE(url.empty()) << "no PostgreSQL: the fixture store_postgres_start did not start one";
        {
            pqxx::connection c(url);
            pqxx::work w(c);
            w.exec("DROP SCHEMA public CASCADE");
            w.exec("CREATE SCHEMA public");
            w.commit();
        }
        store_ = server::openPostgresStore(url, 2);
    }
    void TearDown() override {
        store_.reset();
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    // A second store on the same data, as a second server opens it.
    std::unique_ptr<Store> another() {
        return GetParam() == "sqlite" ? server::openSqliteStore((folder_ / "games.sqlite").string())
                                      : server::openPostgresStore(postgresUrl(), 2);
    }

    // The games numbered 1 to `count`, put straight into the store's own
    // tables in one statement (as fast as the database writes rows), made
    // by a rule `filled` says again in C++: many ties of waves, of waves
    // and time, five seeds over three days, forty players.
    void fill(int count) {
        const std::string rows =
            "SELECT 'p' || (i % 40), (i * 7) % 31, i % 5, '2027-01-0' || (1 + i % 3),"
            " '2027-01-0' || (1 + i % 3) || 'T' || " +
            std::string(GetParam() == "sqlite" ? "printf('%02d', (i * 11) % 24)" : "lpad(((i * 11) % 24)::text, 2, '0')") +
            " || ':00:00Z', 'f' || i, " + (GetParam() == "sqlite" ? "X'78'" : "'x'::bytea");
        const std::string games =
            "INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording) ";
        const std::string players = "INSERT INTO players (name, token_hash) SELECT DISTINCT 'p' || (i % 40), 't' ";
        const std::string n = std::to_string(count);
        if (GetParam() == "sqlite") {
            const std::string series =
                "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + n + ") ";
            const std::string sql = "BEGIN; " + series + players + "FROM s; " + series + games + rows +
                                    " FROM s ORDER BY i; COMMIT;";
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((folder_ / "games.sqlite").c_str(), &db), SQLITE_OK);
            sqlite3_busy_timeout(db, 10000);
            char* error = nullptr;
            const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
            const std::string why = error ? error : "";
            sqlite3_free(error);
            sqlite3_close(db);
            ASSERT_EQ(rc, SQLITE_OK) << why;
        } else {
            const std::string series = "FROM generate_series(1, " + n + ") AS i";
            pqxx::connection c(postgresUrl());
            pqxx::work w(c);
            w.exec(players + series);
            w.exec(games + rows + " " + series + " ORDER BY i");
            w.commit();
        }
        ASSERT_EQ(store_->gameCount(), count);
    }
    static std::vector<GameRow> filled(int count) {
        std::vector<GameRow> rows;
        for (int i = 1; i <= count; ++i) {
            GameRow g;
            g.id = i;
            g.name = "p" + std::to_string(i % 40);
            g.waves = (i * 7) % 31;
            g.seed = static_cast<std::uint32_t>(i % 5);
            g.day = "2027-01-0" + std::to_string(1 + i % 3);
            char hour[3];
            std::snprintf(hour, sizeof hour, "%02d", (i * 11) % 24);
            g.submitted = g.day + "T" + hour + ":00:00Z";
            rows.push_back(g);
        }
        return rows;
    }

    // SQL run on the store's data behind its back, as an older server left it.
    void rawSql(const std::string& sql) {
        if (GetParam() == "sqlite") {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((folder_ / "games.sqlite").string().c_str(), &db), SQLITE_OK);
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
            sqlite3_free(error);
            sqlite3_close(db);
            return;
        }
        pqxx::connection c(postgresUrl());
        pqxx::work w(c);
        w.exec(sql);
        w.commit();
    }

    fs::path folder_;
    std::unique_ptr<Store> store_;
};

// The rows a table shows, in order, as a plain sort of every row gives them.
std::vector<GameRow> sorted(std::vector<GameRow> rows, const std::function<bool(const GameRow&)>& shown) {
    std::erase_if(rows, [&](const GameRow& g) { return !shown(g); });
    std::sort(rows.begin(), rows.end(),
              [](const GameRow& a, const GameRow& b) { return server::ranksBefore(server::keyOf(a), server::keyOf(b)); });
    return rows;
}

std::vector<std::string> keys(const std::vector<GameRow>& rows) {
    std::vector<std::string> out;
    for (const GameRow& g : rows)
        out.push_back(std::to_string(g.id) + " " + g.name + " " + std::to_string(g.waves) + " " +
                      std::to_string(g.seed) + " " + g.submitted + " " + g.day);
    return out;
}

// Every page of a table read by key, each from the last key of the one before.
std::vector<GameRow> everyPage(Store& store, TableQuery query, int limit) {
    std::vector<GameRow> all;
    query.limit = limit;
    for (;;) {
        const auto page = store.table(query);
        all.insert(all.end(), page.begin(), page.end());
        if (static_cast<int>(page.size()) < limit) return all;
        query.after = server::keyOf(page.back());
    }
}

TEST_P(StoreContract, AGameIsAddedOnceAndItsNameBelongsToItsFirstToken) {
    const AddResult first = store_->addGame(newGame("ann", "ta", "g1", 5, 77, "2027-01-01T10:00:00Z"));
    ASSERT_EQ(first.kind, AddResult::Kind::Added);
    EXPECT_GT(first.game.id, 0);
    EXPECT_EQ(first.place, 1);
    EXPECT_EQ(first.game.name, "ann");
    EXPECT_EQ(first.game.day, "2027-01-01");
    // The same game again, whoever sends it: the entry it is.
    const AddResult again = store_->addGame(newGame("ann", "ta", "g1", 5, 77, "2027-01-02T10:00:00Z"));
    EXPECT_EQ(again.kind, AddResult::Kind::AlreadyStored);
    EXPECT_EQ(again.game.id, first.game.id);
    EXPECT_EQ(again.game.submitted, "2027-01-01T10:00:00Z");
    EXPECT_EQ(store_->addGame(newGame("ann", "tb", "g2", 9, 77, "2027-01-01T11:00:00Z")).kind,
              AddResult::Kind::NameTaken);
    const AddResult bob = store_->addGame(newGame("bob", "tb", "g3", 9, 77, "2027-01-01T12:00:00Z"));
    ASSERT_EQ(bob.kind, AddResult::Kind::Added);
    EXPECT_EQ(bob.place, 1);
    EXPECT_EQ(store_->gameCount(), 2);

    const auto row = store_->game(first.game.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->waves, 5);
    EXPECT_EQ(row->seed, 77u);
    EXPECT_EQ(store_->recording(first.game.id), newGame("ann", "ta", "g1", 5, 77, "x").recording);
    EXPECT_FALSE(store_->game(999999));
    EXPECT_FALSE(store_->recording(999999));
}

// One owner for the names that look alike, whichever one of them claimed it.
// A game's story is kept once, the first one given; a game has none until
// one is, and another game's is not its.
TEST_P(StoreContract, AGamesStoryIsKeptOnceBesideIt) {
    const AddResult a = store_->addGame(newGame("ann", "ta", "g1", 5, 77, "2027-01-01T10:00:00Z"));
    const AddResult b = store_->addGame(newGame("ann", "ta", "g2", 6, 77, "2027-01-01T10:00:00Z"));
    EXPECT_FALSE(store_->story(a.game.id));
    store_->keepStory(a.game.id, "story 0\n");
    store_->keepStory(a.game.id, "story 1 1 1 700 700 30 780 780 28 20 0 0 1 0 0 0 0 0 0 1 0\n");
    EXPECT_EQ(store_->story(a.game.id), "story 0\n");
    EXPECT_FALSE(store_->story(b.game.id));
    EXPECT_FALSE(store_->story(b.game.id + 100));
}

// An entry another recording takes the place of loses the story of the one
// it held: the new recording's is kept in its place, and one that adds
// nothing new leaves the story as it was.
TEST_P(StoreContract, AReplacedEntryKeepsTheStoryOfTheRecordingItHolds) {
    const AddResult first = store_->addGame(playedGame("ann", "ta", 20, 20, 0, "2027-01-01T11:00:00Z"));
    ASSERT_EQ(first.kind, AddResult::Kind::Added);
    store_->keepStory(first.game.id, "story 0\n");
    const AddResult same = store_->addGame(playedGame("ann", "ta", 20, 20, 0, "2027-01-01T11:00:00Z"));
    ASSERT_EQ(same.kind, AddResult::Kind::AlreadyStored);
    EXPECT_EQ(store_->story(first.game.id), "story 0\n");
    const AddResult resumed = store_->addGame(playedGame("ann", "ta", 45, 20, 3, "2027-01-01T13:00:00Z"));
    ASSERT_EQ(resumed.kind, AddResult::Kind::Replaced);
    ASSERT_EQ(resumed.game.id, first.game.id);
    EXPECT_FALSE(store_->story(first.game.id));
    const std::string longer = "story 1 1 1 700 700 30 780 780 28 20 0 0 1 0 0 0 0 0 0 1 0\n";
    store_->keepStory(first.game.id, longer);
    EXPECT_EQ(store_->story(first.game.id), longer);
}

TEST_P(StoreContract, ANameOfOneKeyHasOneOwnerAndOnlyANewGameClaimsIt) {
    ASSERT_EQ(store_->addGame(newGame("Ann", "ta", "g1", 5, 77, "2027-01-01T10:00:00Z")).kind, AddResult::Kind::Added);
    struct Case {
        const char* name;
        const char* token;
        AddResult::Kind kind;
    };
    const Case cases[] = {
        {"ANN", "tb", AddResult::Kind::NameTaken},
        {"ann", "tb", AddResult::Kind::NameTaken},
        {"\xef\xbc\xa1nn", "tb", AddResult::Kind::NameTaken},  // fullwidth
        {"\xd0\x90nn", "tb", AddResult::Kind::NameTaken},       // Cyrillic
        {"Anne", "tb", AddResult::Kind::Added},
        {"ANN", "ta", AddResult::Kind::Added},  // the owner's own look-alike
        {"\xd0\x90nn", "ta", AddResult::Kind::Added},
    };
    int n = 10;
    for (const Case& c : cases)
        EXPECT_EQ(store_->addGame(newGame(c.name, c.token, "h" + std::to_string(n++), 3, 77, "2027-01-01T11:00:00Z")).kind,
                  c.kind)
            << c.name << " " << c.token;
    EXPECT_EQ(store_->startLive(liveRow("0123456789abcdef", "aNN", "tb", 100), {"seed 4"}, 10), LiveStart::NameTaken);
    EXPECT_EQ(store_->startLive(liveRow("0123456789abcdef", "aNN", "ta", 100), {"seed 4"}, 10), LiveStart::Started);

    // A game already stored, sent again under a name nobody holds, claims
    // nothing: the name is still free for a new game of anyone's.
    EXPECT_EQ(store_->addGame(newGame("cat", "tc", "g1", 5, 77, "2027-01-02T10:00:00Z")).kind,
              AddResult::Kind::AlreadyStored);
    EXPECT_EQ(store_->addGame(newGame("Cat", "td", "g2", 4, 77, "2027-01-02T11:00:00Z")).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(newGame("cat", "tc", "g3", 4, 77, "2027-01-02T12:00:00Z")).kind,
              AddResult::Kind::NameTaken);
    EXPECT_EQ(store_->gameCount(), 5);
}

// A player's former token gives way to this server's own: its names and
// its live games playing go with it, and the former token holds nothing.
TEST_P(StoreContract, AFormerTokensNamesMoveToTheNewToken) {
    ASSERT_EQ(store_->addGame(newGame("Ann", "old", "g1", 5, 77, "2027-01-01T10:00:00Z")).kind, AddResult::Kind::Added);
    ASSERT_EQ(store_->startLive(liveRow("0123456789abcdef", "Ann", "old", 100), {"seed 4"}, 10), LiveStart::Started);
    store_->moveToken("old", "new");
    EXPECT_EQ(store_->addGame(newGame("ANN", "new", "g2", 5, 77, "2027-01-01T11:00:00Z")).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(newGame("Ann", "old", "g3", 5, 77, "2027-01-01T12:00:00Z")).kind,
              AddResult::Kind::NameTaken);
    EXPECT_EQ(store_->liveGame("0123456789abcdef")->tokenHash, "new");
    // Moved again, or from a token that holds nothing: nothing changes.
    store_->moveToken("old", "other");
    store_->moveToken("none", "new");
    EXPECT_EQ(store_->addGame(newGame("ann", "new", "g4", 5, 77, "2027-01-01T13:00:00Z")).kind, AddResult::Kind::Added);
}

// Names held before names had keys: each keeps its owner, even two that
// now compare equal; a new name of their key is nobody's, theirs included.
TEST_P(StoreContract, NamesHeldBeforeKeysKeepTheirOwners) {
    rawSql("INSERT INTO players (name, token_hash) VALUES ('Ann', 'ta'), ('ANN', 'tb'), ('bob', 'tc')");
    const auto keyOf = [](const std::string& name) { return server::nameKey(name); };
    EXPECT_EQ(store_->keyNames(2, keyOf), 2);
    EXPECT_EQ(store_->keyNames(2, keyOf), 1);
    EXPECT_EQ(store_->keyNames(2, keyOf), 0);
    EXPECT_EQ(store_->addGame(newGame("Ann", "ta", "g1", 5, 77, "2027-01-01T10:00:00Z")).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(newGame("ANN", "tb", "g2", 5, 77, "2027-01-01T10:00:00Z")).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(newGame("ann", "tc", "g3", 5, 77, "2027-01-01T10:00:00Z")).kind,
              AddResult::Kind::NameTaken);
    EXPECT_EQ(store_->addGame(newGame("aNN", "ta", "g4", 5, 77, "2027-01-01T10:00:00Z")).kind,
              AddResult::Kind::NameTaken);
    EXPECT_EQ(store_->addGame(newGame("BOB", "tc", "g5", 5, 77, "2027-01-01T10:00:00Z")).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(newGame("Bob", "ta", "g6", 5, 77, "2027-01-01T10:00:00Z")).kind,
              AddResult::Kind::NameTaken);
    EXPECT_EQ(store_->gameCount(), 3);
}

TEST_P(StoreContract, AGameIsItsPlayersAndItsContinuationTakesItsEntryOrIsRefused) {
    // Ann's game of 20 acts.
    const AddResult ann = store_->addGame(playedGame("ann", "ta", 20, 20, 0, "2027-01-01T10:00:00Z"));
    ASSERT_EQ(ann.kind, AddResult::Kind::Added);
    // The same game played, sent again as other text by another: Ann's entry.
    NewGame copy = playedGame("bob", "tb", 20, 20, 0, "2027-01-01T11:00:00Z");
    copy.gameHash = "other text";
    const AddResult again = store_->addGame(copy);
    EXPECT_EQ(again.kind, AddResult::Kind::AlreadyStored);
    EXPECT_EQ(again.game.id, ann.game.id);
    EXPECT_EQ(again.game.name, "ann");
    // Bob goes on from it: refused as Ann's, nothing of it kept.
    const AddResult bobs = store_->addGame(playedGame("bob", "tb", 45, 20, 1, "2027-01-01T12:00:00Z"));
    EXPECT_EQ(bobs.kind, AddResult::Kind::ContinuesAnother);
    EXPECT_EQ(bobs.game.id, ann.game.id);
    EXPECT_EQ(store_->gameCount(), 1);
    // A game that shares Ann's first acts but not all of them is a game of its own.
    const AddResult branch = store_->addGame(playedGame("bob", "tb", 45, 17, 2, "2027-01-01T12:30:00Z"));
    EXPECT_EQ(branch.kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->gameCount(), 2);
    // Ann goes on from her own (under another of her names): it takes her entry's place.
    const AddResult resumed = store_->addGame(playedGame("ann2", "ta", 45, 20, 3, "2027-01-01T13:00:00Z"));
    ASSERT_EQ(resumed.kind, AddResult::Kind::Replaced);
    EXPECT_EQ(resumed.game.id, ann.game.id);
    EXPECT_EQ(resumed.game.name, "ann2");
    EXPECT_EQ(resumed.game.waves, 11);
    EXPECT_EQ(store_->gameCount(), 2);
    EXPECT_EQ(store_->recording(ann.game.id), playedGame("ann2", "ta", 45, 20, 3, "2027-01-01T13:00:00Z").recording);
    // And again from the resumed one: still the one entry.
    const AddResult twice = store_->addGame(playedGame("ann", "ta", 90, 20, 3, "2027-01-01T14:00:00Z"));
    EXPECT_EQ(twice.kind, AddResult::Kind::Replaced);
    EXPECT_EQ(twice.game.id, ann.game.id);
    EXPECT_EQ(store_->gameCount(), 2);
}

TEST_P(StoreContract, AGameSharedWhilePlayedTakesTheCopiesStoredSinceItBegan) {
    // A spectator's copy of the first acts, stored while the game was played.
    const AddResult early = store_->addGame(playedGame("eve", "te", 16, 16, 0, "2027-01-01T10:05:00Z"));
    ASSERT_EQ(early.kind, AddResult::Kind::Added);
    // The player's own game, shared from 10:00: it takes the copy's entry.
    NewGame live = playedGame("pat", "tp", 40, 16, 1, "2027-01-01T10:30:00Z");
    live.claimedSince = "2027-01-01T10:00:00Z";
    const AddResult mine = store_->addGame(live);
    ASSERT_EQ(mine.kind, AddResult::Kind::Replaced);
    EXPECT_EQ(mine.game.id, early.game.id);
    EXPECT_EQ(mine.game.name, "pat");
    // A copy of the whole sent before its end was replayed is the player's too.
    const AddResult whole = store_->addGame(playedGame("eve", "te", 60, 60, 0, "2027-01-01T11:05:00Z"));
    ASSERT_EQ(whole.kind, AddResult::Kind::Added);
    NewGame second = playedGame("pat", "tp", 60, 60, 0, "2027-01-01T11:10:00Z");
    second.claimedSince = "2027-01-01T11:00:00Z";
    const AddResult taken = store_->addGame(second);
    EXPECT_EQ(taken.kind, AddResult::Kind::Replaced);
    EXPECT_EQ(taken.game.id, whole.game.id);
    EXPECT_EQ(store_->game(whole.game.id)->name, "pat");
    NewGame late = playedGame("pat", "tp", 100, 60, 4, "2027-01-01T12:10:00Z");
    late.claimedSince = "2027-01-01T12:00:00Z";
    EXPECT_EQ(store_->addGame(late).kind, AddResult::Kind::Replaced);  // its own, from 11:10
    // A copy of its opening now: the first half or more of another's game.
    const AddResult opening = store_->addGame(playedGame("eve", "te", 16, 16, 5, "2027-01-01T12:16:00Z"));
    EXPECT_EQ(opening.kind, AddResult::Kind::BeginsAnother);
    EXPECT_EQ(opening.game.id, early.game.id);  // the oldest of those it begins as
    // But a game stored before a shared game began is not a copy of it.
    const AddResult before = store_->addGame(playedGame("eve", "te", 16, 16, 5, "2027-01-01T12:16:00Z", 6));
    ASSERT_EQ(before.kind, AddResult::Kind::Added);
    NewGame after = playedGame("pat", "tp", 30, 16, 9, "2027-01-01T12:40:00Z", 6);
    after.claimedSince = "2027-01-01T12:30:00Z";
    const AddResult refused = store_->addGame(after);
    EXPECT_EQ(refused.kind, AddResult::Kind::ContinuesAnother);
    EXPECT_EQ(refused.game.id, before.game.id);
    EXPECT_EQ(store_->gameCount(), 3);
}

// A database as servers before the game played kept it (schema 2), with
// three games in it, in SQL both stores take after the games' key column.
const char* const kSchemaTwo =
    "CREATE TABLE players (name TEXT PRIMARY KEY, token_hash TEXT NOT NULL);"
    "CREATE TABLE games (id %s PRIMARY KEY, name TEXT NOT NULL REFERENCES players(name),"
    " waves INTEGER NOT NULL, seed BIGINT NOT NULL, day TEXT NOT NULL, submitted TEXT NOT NULL,"
    " game_hash TEXT NOT NULL UNIQUE, recording BYTEA NOT NULL);"
    "CREATE INDEX games_by_rank ON games (waves DESC, submitted, id);"
    "CREATE INDEX games_by_seed ON games (seed, waves DESC, submitted, id);"
    "CREATE TABLE live_games (id TEXT PRIMARY KEY, name TEXT NOT NULL, token_hash TEXT NOT NULL,"
    " seed BIGINT NOT NULL, started TEXT NOT NULL, started_at BIGINT NOT NULL, heard_at BIGINT NOT NULL,"
    " lines BIGINT NOT NULL, bytes BIGINT NOT NULL, reads BIGINT NOT NULL, last_check BIGINT NOT NULL,"
    " last_key_read BIGINT NOT NULL, state TEXT NOT NULL, ended_at BIGINT NOT NULL, stored_game BIGINT NOT NULL,"
    " refusal TEXT NOT NULL, answer TEXT NOT NULL);"
    "CREATE TABLE live_lines (game TEXT NOT NULL REFERENCES live_games(id) ON DELETE CASCADE,"
    " number BIGINT NOT NULL, line TEXT NOT NULL, PRIMARY KEY (game, number));"
    "INSERT INTO players VALUES ('ann', 'ta'), ('bob', 'tb');"
    "INSERT INTO games (name, waves, seed, day, submitted, game_hash, recording) VALUES"
    " ('ann', 5, 7, '2026-12-01', '2026-12-01T10:00:00Z', 'h1', 'seed 7'),"
    " ('bob', 9, 7, '2026-12-02', '2026-12-02T10:00:00Z', 'h2', 'seed 7'),"
    " ('ann', 5, 8, '2026-12-03', '2026-12-03T10:00:00Z', 'h3', 'seed 8');";

std::string schemaTwo(const char* idColumn) {
    std::string sql = kSchemaTwo;
    sql.replace(sql.find("%s"), 2, idColumn);
    return sql;
}

TEST_P(StoreContract, AnOldDatabaseKeepsItsEntriesAndPlaces) {
    std::unique_ptr<Store> store;
    if (GetParam() == "sqlite") {
        const std::string path = (folder_ / "old.sqlite").string();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const std::string sql = schemaTwo("INTEGER") + "PRAGMA user_version = 2;";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        store = server::openSqliteStore(path);
    } else {
        store_.reset();
        pqxx::connection c(postgresUrl());
        pqxx::work w(c);
        w.exec("DROP SCHEMA public CASCADE");
        w.exec("CREATE SCHEMA public");
        w.exec(schemaTwo("BIGSERIAL"));
        w.exec("CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (2)");
        w.commit();
        store = server::openPostgresStore(postgresUrl(), 2);
    }
    std::vector<std::int64_t> ids;
    for (const GameRow& g : store->table(TableQuery{})) ids.push_back(g.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 1, 3}));
    EXPECT_EQ(store->recording(3), "seed 8");
    // The same text again is the entry it was, at its place.
    const AddResult again = store->addGame(newGame("bob", "tb", "h1", 5, 7, "2027-01-01T10:00:00Z"));
    EXPECT_EQ(again.kind, AddResult::Kind::AlreadyStored);
    EXPECT_EQ(again.game.id, 1);
    EXPECT_EQ(again.game.name, "ann");
    EXPECT_EQ(again.place, 2);
    // In the background they get their games played, a few at a time: one
    // whose replay fails, or whose game is already another's, is not offered again.
    auto waiting = [&] {
        std::vector<std::int64_t> ids;
        for (const auto& [id, recording] : store->gamesWithoutIdentity(2)) ids.push_back(id);
        return ids;
    };
    EXPECT_EQ(waiting(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(store->gamesWithoutIdentity(1).front().second, "seed 7");
    const NewGame annsGame = playedGame("ann", "ta", 20, 20, 0, "2026-12-01T10:00:00Z");
    store->setPlayed(1, &annsGame);
    store->setPlayed(2, nullptr);
    EXPECT_EQ(waiting(), (std::vector<std::int64_t>{3}));
    store->setPlayed(3, &annsGame);
    EXPECT_TRUE(waiting().empty());
    // The game played is ann's first entry's now, whatever text it comes in.
    const AddResult copy = store->addGame(playedGame("bob", "tb", 20, 20, 0, "2027-01-01T11:00:00Z"));
    EXPECT_EQ(copy.kind, AddResult::Kind::AlreadyStored);
    EXPECT_EQ(copy.game.id, 1);
    EXPECT_EQ(store->addGame(playedGame("bob", "tb", 40, 20, 1, "2027-01-01T11:00:00Z")).kind,
              AddResult::Kind::ContinuesAnother);
    // And a game played joins them.
    const AddResult played = store->addGame(playedGame("ann", "ta", 20, 0, 7, "2027-01-01T11:00:00Z"));
    EXPECT_EQ(played.kind, AddResult::Kind::Added);
    EXPECT_EQ(played.game.id, 4);
    EXPECT_EQ(store->gameCount(), 4);
}

TEST_P(StoreContract, AStorageBudgetHoldsForItsDayAndChargesNothingItRefuses) {
    auto budgeted = [](std::int64_t acts, const std::string& submitted, std::int64_t bytes) {
        NewGame g = playedGame("ann", "ta", acts, 0, 0, submitted);
        g.recording = std::string(60, 'x');
        g.budgets = {{"token ta", 300}, {"address 127.0.0.2", bytes}};
        return g;
    };
    EXPECT_EQ(store_->addGame(budgeted(1, "2027-01-01T10:00:00Z", 150)).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(budgeted(2, "2027-01-01T11:00:00Z", 150)).kind, AddResult::Kind::Added);
    const AddResult over = store_->addGame(budgeted(3, "2027-01-01T12:00:00Z", 150));
    EXPECT_EQ(over.kind, AddResult::Kind::OverBudget);
    EXPECT_EQ(over.overBudget, "address 127.0.0.2");
    EXPECT_EQ(store_->gameCount(), 2);
    // Refused, it charged no budget: the token's has room for five, not six.
    EXPECT_EQ(store_->addGame(budgeted(4, "2027-01-01T13:00:00Z", 1000)).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(budgeted(5, "2027-01-01T14:00:00Z", 1000)).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(budgeted(6, "2027-01-01T15:00:00Z", 1000)).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->addGame(budgeted(7, "2027-01-01T16:00:00Z", 1000)).overBudget, "token ta");
    // The next day is a new one.
    EXPECT_EQ(store_->addGame(budgeted(8, "2027-01-02T10:00:00Z", 150)).kind, AddResult::Kind::Added);
    EXPECT_EQ(store_->gameCount(), 6);
}

TEST_P(StoreContract, TablesRankByWavesThenTheEarliestAndPageWithoutGaps) {
    // name, waves, seed, submitted
    store_->addGame(newGame("a", "t", "h1", 3, 1, "2027-01-01T10:00:00Z"));
    store_->addGame(newGame("a", "t", "h2", 7, 2, "2027-01-02T10:00:00Z"));
    store_->addGame(newGame("a", "t", "h3", 7, 1, "2027-01-01T09:00:00Z"));
    store_->addGame(newGame("a", "t", "h4", 5, 1, "2027-01-03T10:00:00Z"));
    const auto ids = [](const std::vector<GameRow>& rows) {
        std::vector<std::string> out;
        for (const GameRow& r : rows) out.push_back(std::to_string(r.waves) + "@" + r.submitted.substr(8, 2));
        return out;
    };
    TableQuery all;
    EXPECT_EQ(ids(store_->table(all)), (std::vector<std::string>{"7@01", "7@02", "5@03", "3@01"}));
    TableQuery page;
    page.offset = 1;
    page.limit = 2;
    EXPECT_EQ(ids(store_->table(page)), (std::vector<std::string>{"7@02", "5@03"}));
    TableQuery seed;
    seed.seed = 1;
    EXPECT_EQ(ids(store_->table(seed)), (std::vector<std::string>{"7@01", "5@03", "3@01"}));
    TableQuery days = seed;
    days.firstDay = "2027-01-01";
    days.lastDay = "2027-01-02";
    EXPECT_EQ(ids(store_->table(days)), (std::vector<std::string>{"7@01", "3@01"}));
    // A later game that ranks higher takes the place it earns.
    EXPECT_EQ(store_->addGame(newGame("a", "t", "h5", 6, 1, "2027-01-04T10:00:00Z")).place, 3);
}

TEST_P(StoreContract, ALiveGameHoldsEachLineOnceInOrder) {
    LiveRow row = liveRow("0123456789abcdef", "ann", "ta", 100);
    ASSERT_EQ(store_->startLive(row, {"seed 4"}, 10), LiveStart::Started);
    // A name a stored game holds belongs to its token.
    store_->addGame(newGame("cat", "tc", "g1", 5, 77, "2027-01-01T10:00:00Z"));
    EXPECT_EQ(store_->startLive(liveRow("2222222222222222", "cat", "tb", 101), {"seed 4"}, 10), LiveStart::NameTaken);

    EXPECT_TRUE(store_->updateLive("0123456789abcdef", [](LiveRow& r, std::vector<std::string>& added) {
        EXPECT_EQ(r.lines, 1);
        added = {"5 6", "7 8"};
        r.lines += 2;
        r.reads = 9;
        return true;
    }));
    // False leaves the game as it was.
    EXPECT_TRUE(store_->updateLive("0123456789abcdef", [](LiveRow& r, std::vector<std::string>& added) {
        added = {"lost"};
        r.lines += 1;
        return false;
    }));
    EXPECT_FALSE(store_->updateLive("ffffffffffffffff", [](LiveRow&, std::vector<std::string>&) { return true; }));

    const auto held = store_->liveGame("0123456789abcdef");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->lines, 3);
    EXPECT_EQ(held->reads, 9);
    EXPECT_EQ(held->state, LiveState::Playing);
    EXPECT_EQ(store_->liveLines("0123456789abcdef", 0, 3), (std::vector<std::string>{"seed 4", "5 6", "7 8"}));
    EXPECT_EQ(store_->liveLines("0123456789abcdef", 1, 2), (std::vector<std::string>{"5 6"}));
    EXPECT_FALSE(store_->liveGame("ffffffffffffffff"));

    // Another process on the same store sees the same game.
    const auto other = another();
    EXPECT_EQ(other->liveGame("0123456789abcdef")->lines, 3);
}

TEST_P(StoreContract, LiveGamesAreCountedListedSweptAndForgotten) {
    ASSERT_EQ(store_->startLive(liveRow("000000000000000a", "a", "t", 100), {"seed 4"}, 2), LiveStart::Started);
    ASSERT_EQ(store_->startLive(liveRow("000000000000000b", "b", "t", 200), {"seed 4"}, 2), LiveStart::Started);
    EXPECT_EQ(store_->startLive(liveRow("000000000000000c", "c", "t", 300), {"seed 4"}, 2), LiveStart::Full);
    const auto playing = store_->playingLive(10);
    ASSERT_EQ(playing.size(), 2u);
    EXPECT_EQ(playing[0].id, "000000000000000b");
    EXPECT_EQ(store_->playingLive(1).size(), 1u);
    EXPECT_EQ(store_->quietLive(150), (std::vector<std::string>{"000000000000000a"}));

    // An ended game leaves the count and the list, and is forgotten later.
    store_->updateLive("000000000000000a", [](LiveRow& r, std::vector<std::string>&) {
        r.state = LiveState::Abandoned;
        r.endedAt = 400;
        return true;
    });
    EXPECT_EQ(store_->liveGame("000000000000000a")->state, LiveState::Abandoned);
    EXPECT_EQ(store_->playingLive(10).size(), 1u);
    EXPECT_TRUE(store_->quietLive(150).empty());
    EXPECT_EQ(store_->startLive(liveRow("000000000000000c", "c", "t", 300), {"seed 4"}, 2), LiveStart::Started);
    store_->forgetLive(400);
    EXPECT_TRUE(store_->liveGame("000000000000000a"));
    store_->forgetLive(401);
    EXPECT_FALSE(store_->liveGame("000000000000000a"));
    EXPECT_TRUE(store_->liveLines("000000000000000a", 0, 1).empty());
    EXPECT_TRUE(store_->liveGame("000000000000000b"));
}

// What a live game's player says beside its lines is kept with the game, so
// every process reads it, and the games playing are listed best wave first,
// the newest first of a wave, whatever order they started or rose in.
TEST_P(StoreContract, ALiveGamesWaveAndStatusAreKeptAndListBestWaveFirst) {
    const std::pair<const char*, std::int64_t> started[] = {
        {"000000000000000a", 100}, {"000000000000000b", 200}, {"000000000000000c", 300}, {"000000000000000d", 400}};
    for (const auto& [id, at] : started)
        ASSERT_EQ(store_->startLive(liveRow(id, std::string("p") + id, id, at), {"seed 4"}, 10), LiveStart::Started);
    const auto say = [&](const char* id, std::int64_t wave, const char* status) {
        EXPECT_TRUE(store_->updateLive(id, [&](LiveRow& r, std::vector<std::string>&) {
            r.wave = wave;
            r.status = status;
            return true;
        }));
    };
    const auto listed = [&](Store& store) {
        std::vector<std::string> ids;
        for (const LiveRow& r : store.playingLive(10)) ids.push_back(r.id + "@" + std::to_string(r.wave));
        return ids;
    };
    EXPECT_EQ(listed(*store_), (std::vector<std::string>{"000000000000000d@0", "000000000000000c@0",
                                                         "000000000000000b@0", "000000000000000a@0"}));
    say("000000000000000a", 7, "paused");
    say("000000000000000b", 3, "playing");
    say("000000000000000c", 7, "help");
    EXPECT_EQ(listed(*store_), (std::vector<std::string>{"000000000000000c@7", "000000000000000a@7",
                                                         "000000000000000b@3", "000000000000000d@0"}));
    // A lost game begins again at wave 1: the list follows it down.
    say("000000000000000c", 1, "waiting");
    const auto other = another();
    EXPECT_EQ(listed(*other), (std::vector<std::string>{"000000000000000a@7", "000000000000000b@3",
                                                        "000000000000000c@1", "000000000000000d@0"}));
    const auto a = other->liveGame("000000000000000a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->wave, 7);
    EXPECT_EQ(a->status, "paused");
    EXPECT_EQ(other->liveGame("000000000000000d")->status, "");
    EXPECT_EQ(store_->playingLive(2).size(), 2u);
}

// One token, and one address, play only a few live games at once.
TEST_P(StoreContract, LiveGamesAreCappedByTokenAndByAddress) {
    const auto start = [&](const char* id, const char* token, const char* address) {
        LiveRow row = liveRow(id, std::string("p") + token, token, 100);
        row.address = address;
        return store_->startLive(row, {"seed 4"}, server::LiveCaps(10, 2, 3));
    };
    EXPECT_EQ(start("000000000000000a", "ta", "1.1.1.1"), LiveStart::Started);
    EXPECT_EQ(start("000000000000000b", "ta", "1.1.1.1"), LiveStart::Started);
    EXPECT_EQ(start("000000000000000c", "ta", "2.2.2.2"), LiveStart::TokenFull);
    EXPECT_EQ(start("000000000000000d", "tb", "1.1.1.1"), LiveStart::Started);
    EXPECT_EQ(start("000000000000000e", "tc", "1.1.1.1"), LiveStart::AddressFull);
    EXPECT_EQ(start("000000000000000f", "tc", "2.2.2.2"), LiveStart::Started);
    // A game over counts no more.
    store_->updateLive("000000000000000a", [](LiveRow& r, std::vector<std::string>&) {
        r.state = LiveState::Abandoned;
        r.endedAt = 400;
        return true;
    });
    EXPECT_EQ(start("0000000000000010", "ta", "3.3.3.3"), LiveStart::Started);
    EXPECT_EQ(start("0000000000000011", "td", "1.1.1.1"), LiveStart::Started);
    EXPECT_EQ(start("0000000000000012", "te", "1.1.1.1"), LiveStart::AddressFull);
    EXPECT_EQ(store_->playingLive(10).size(), 5u);
}

TEST_P(StoreContract, AStoreOtherProcessesShareTellsTheirNews) {
    std::mutex m;
    std::condition_variable changed;
    std::vector<std::string> heard;
    std::atomic<int> resyncs{0};
    auto listener = store_->listenLive(
        [&](const std::string& payload) {
            std::lock_guard<std::mutex> lock(m);
            heard.push_back(payload);
            changed.notify_all();
        },
        [&] {
            resyncs++;
            changed.notify_all();
        });
    if (GetParam() == "sqlite") {
        // One process alone on its file: nobody else's news to hear.
        EXPECT_EQ(listener, nullptr);
        return;
    }
    ASSERT_NE(listener, nullptr);
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return resyncs > 0; }));
    }
    const auto other = another();
    ASSERT_EQ(other->startLive(liveRow("0123456789abcdef", "ann", "ta", 100), {"seed 4"}, 10), LiveStart::Started);
    other->updateLive("0123456789abcdef", [](LiveRow& r, std::vector<std::string>& added) {
        added = {"5 6"};
        r.lines += 1;
        r.reads = 3;
        return true;
    });
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] {
        return std::find(heard.begin(), heard.end(), "0123456789abcdef 2 3") != heard.end();
    })) << "heard " << heard.size() << " news";
    lock.unlock();
    // What the player says alone is news too, with its words.
    other->updateLive("0123456789abcdef", [](LiveRow& r, std::vector<std::string>&) {
        r.wave = 4;
        return true;
    });
    other->updateLive("0123456789abcdef", [](LiveRow& r, std::vector<std::string>&) {
        r.status = "paused";
        return true;
    });
    lock.lock();
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] {
        return std::find(heard.begin(), heard.end(), "0123456789abcdef 2 3 4 paused") != heard.end();
    })) << "heard " << heard.size() << " news";
    EXPECT_NE(std::find(heard.begin(), heard.end(), "0123456789abcdef 2 3 4 -"), heard.end());
}

TEST_P(StoreContract, PagesReadByKeyAreThePlainSortsOfTheirTables) {
    constexpr int kGames = 30000;
    fill(kGames);
    const std::vector<GameRow> rows = filled(kGames);
    ASSERT_EQ(keys({*store_->game(kGames)}), keys({rows.back()})) << "the fill numbered its games in order";

    struct Case {
        const char* what;
        TableQuery query;
        std::function<bool(const GameRow&)> shown;
        int limit;
    };
    TableQuery all, seed, day, player;
    seed.seed = 2;
    day.seed = 3;
    day.firstDay = "2027-01-02";
    day.lastDay = "2027-01-03";
    player.player = "p7";
    const std::vector<Case> cases = {
        {"all games", all, [](const GameRow&) { return true; }, 500},
        {"a seed's", seed, [](const GameRow& g) { return g.seed == 2; }, 50},
        {"a day's", day, [](const GameRow& g) { return g.seed == 3 && g.day >= "2027-01-02"; }, 50},
        {"a player's", player, [](const GameRow& g) { return g.name == "p7"; }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto expected = sorted(rows, c.shown);
        ASSERT_GT(expected.size(), 500u);
        EXPECT_EQ(keys(everyPage(*store_, c.query, c.limit)), keys(expected));
        // The pages by number, as before: the first ones, and the last the
        // server serves (page 20), which crosses into the second wave of
        // all games and is past the end of a player's.
        for (const int offset : {0, 50, 100, 900, 950}) {
            TableQuery q = c.query;
            q.offset = offset;
            q.limit = 50;
            const auto from = std::min<std::size_t>(offset, expected.size());
            const auto to = std::min<std::size_t>(offset + 50, expected.size());
            EXPECT_EQ(keys(store_->table(q)), keys(std::vector<GameRow>(expected.begin() + from, expected.begin() + to)))
                << "offset " << offset;
        }
        // After the last game: nothing.
        TableQuery past = c.query;
        past.after = server::keyOf(expected.back());
        EXPECT_TRUE(store_->table(past).empty());
    }

    // All games by number start in the wave and day the counts put their
    // first row in: pages that begin or end at the edge of a wave or of a
    // day within a wave, or just either side of it, with games submitted
    // at the same second on both sides of a wave's edge; pages whole waves
    // down; the last part page, and past the end.
    const auto expected = sorted(rows, [](const GameRow&) { return true; });
    const auto total = static_cast<std::int64_t>(expected.size());
    std::vector<std::int64_t> offsets = {total - 10, total, total + 50};
    int edges = 0;
    for (std::size_t i = 1; i < expected.size() && edges < 8; ++i) {
        if (expected[i].waves == expected[i - 1].waves && expected[i].day == expected[i - 1].day) continue;
        ++edges;
        const auto edge = static_cast<std::int64_t>(i);
        for (const std::int64_t o : {edge - 50, edge - 49, edge - 1, edge, edge + 1}) offsets.push_back(o);
    }
    ASSERT_EQ(edges, 8);
    const auto pageAt = [&](std::int64_t offset) {
        const auto from = std::min(offset, total), to = std::min(offset + 50, total);
        return std::vector<GameRow>(expected.begin() + from, expected.begin() + to);
    };
    for (const std::int64_t offset : offsets) {
        TableQuery q;
        q.offset = offset;
        q.limit = 50;
        EXPECT_EQ(keys(store_->table(q)), keys(pageAt(offset))) << "offset " << offset;
    }
    // Games added as they come are counted as they are stored: one to the
    // second wave, and a wave of its own above all the others of 40
    // games, each of a day of its own, more days than the store reads of
    // a wave's counts at once.
    std::vector<GameRow> more = rows;
    const auto add = [&](const std::string& hash, int waves, const std::string& submitted) {
        const AddResult added = store_->addGame(newGame("p1", "t", hash, waves, 1, submitted));
        ASSERT_EQ(added.kind, AddResult::Kind::Added);
        more.push_back(added.game);
    };
    add("m0", expected[0].waves - 1, "2027-01-02T05:00:00Z");
    for (int d = 0; d < 40; ++d) {
        char submitted[32];
        std::snprintf(submitted, sizeof submitted, "2026-%02d-%02dT05:00:00Z", 11 + d / 30, 1 + d % 30);
        add("m" + std::to_string(d + 1), 45, submitted);
    }
    const auto after = sorted(more, [](const GameRow&) { return true; });
    for (const std::int64_t o : {1, 31, 32, 33, 39, 40}) offsets.push_back(o);
    for (const std::int64_t offset : offsets) {
        TableQuery q;
        q.offset = offset;
        q.limit = 50;
        const auto from = std::min<std::int64_t>(offset, static_cast<std::int64_t>(after.size()));
        const auto to = std::min<std::int64_t>(offset + 50, static_cast<std::int64_t>(after.size()));
        EXPECT_EQ(keys(store_->table(q)), keys(std::vector<GameRow>(after.begin() + from, after.begin() + to)))
            << "offset " << offset << " with two games more";
    }
}

TEST_P(StoreContract, APlaceIsWhereAPlainSortPutsTheGame) {
    constexpr int kGames = 20000;
    fill(kGames);
    std::vector<GameRow> rows = filled(kGames);
    const auto placeOf = [&](std::int64_t id) {
        const auto order = sorted(rows, [](const GameRow&) { return true; });
        for (std::size_t i = 0; i < order.size(); ++i)
            if (order[i].id == id) return static_cast<std::int64_t>(i + 1);
        return std::int64_t{0};
    };
    // name, hash, waves, submitted: the best, the last, among many ties in
    // time and waves, one stored with a clock behind the others', and games
    // already stored (their hash sent again), far down the table.
    struct Case {
        std::string hash;
        int waves;
        std::string submitted;
    };
    const std::vector<Case> cases = {
        {"n1", 40, "2027-01-04T10:00:00Z"}, {"n2", 0, "2027-01-04T10:00:00Z"}, {"n3", 15, "2027-01-04T10:00:00Z"},
        {"n4", 15, "2027-01-04T10:00:00Z"}, {"n5", 15, "2027-01-02T05:00:00Z"}, {"n6", 15, "2027-01-01T00:00:00Z"},
        {"f100", 0, ""},                     {"f12345", 0, ""},                     {"f19999", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hash);
        if (c.submitted.empty()) {
            const int i = std::stoi(c.hash.substr(1));
            const GameRow& g = rows[static_cast<std::size_t>(i - 1)];
            const AddResult again = store_->addGame(newGame(g.name, "t", c.hash, g.waves, g.seed, "2027-01-09T00:00:00Z"));
            ASSERT_EQ(again.kind, AddResult::Kind::AlreadyStored);
            EXPECT_EQ(again.place, placeOf(i));
            continue;
        }
        const AddResult added = store_->addGame(newGame("p1", "t", c.hash, c.waves, 1, c.submitted));
        ASSERT_EQ(added.kind, AddResult::Kind::Added);
        rows.push_back(added.game);
        EXPECT_EQ(added.place, placeOf(added.game.id));
    }
}

TEST_P(StoreContract, AGameStoredBetweenTwoPagesLeavesTheNextPageWhereTheLastEnded) {
    constexpr int kGames = 5000;
    fill(kGames);
    std::vector<GameRow> rows = filled(kGames);
    TableQuery q;
    q.limit = 50;
    q.offset = 100;
    const auto third = store_->table(q);
    ASSERT_EQ(third.size(), 50u);
    // One that ranks above the page and one that ranks within the next.
    const TableKey last = server::keyOf(third.back());
    rows.push_back(store_->addGame(newGame("p1", "t", "n1", 30, 1, "2027-01-05T00:00:00Z")).game);
    rows.push_back(store_->addGame(newGame("p1", "t", "n2", last.waves, 1, "2027-01-05T00:00:00Z")).game);
    TableQuery next;
    next.after = last;
    next.limit = 50;
    auto expected = sorted(rows, [&](const GameRow& g) { return server::ranksBefore(last, server::keyOf(g)); });
    expected.resize(50);
    EXPECT_EQ(keys(store_->table(next)), keys(expected));
}

// The counts a place comes from follow a game that takes an entry (its row
// given more waves) and keep nothing of one refused: every game's place, sent
// again, is where the table itself shows it.
TEST_P(StoreContract, APlaceFollowsAnEntryTakenAndNothingOfAGameRefused) {
    constexpr int kGames = 2000;
    fill(kGames);
    std::vector<NewGame> sent;
    const auto placesAreTheTables = [&] {
        const std::vector<GameRow> table = everyPage(*store_, TableQuery{}, 500);
        ASSERT_EQ(static_cast<std::int64_t>(table.size()), store_->gameCount());
        std::vector<std::size_t> probes;
        for (std::size_t i = 0; i < table.size(); i += 37) probes.push_back(i);
        probes.push_back(table.size() - 1);
        for (const std::size_t i : probes) {
            const GameRow& g = table[i];
            if (g.id > kGames) continue;  // one of the scenario's, below
            const AddResult again = store_->addGame(newGame(g.name, "t", "f" + std::to_string(g.id), g.waves, g.seed,
                                                            "2027-01-09T00:00:00Z"));
            ASSERT_EQ(again.kind, AddResult::Kind::AlreadyStored);
            EXPECT_EQ(again.place, static_cast<std::int64_t>(i + 1)) << "game " << g.id;
        }
        for (const NewGame& n : sent) {
            const AddResult again = store_->addGame(n);
            ASSERT_EQ(again.kind, AddResult::Kind::AlreadyStored) << n.gameHash;
            const auto at = std::find_if(table.begin(), table.end(), [&](const GameRow& g) { return g.id == again.game.id; });
            ASSERT_NE(at, table.end());
            EXPECT_EQ(again.place, at - table.begin() + 1) << n.gameHash;
        }
    };
    const auto add = [&](const NewGame& g, AddResult::Kind kind) {
        const AddResult r = store_->addGame(g);
        EXPECT_EQ(r.kind, kind) << g.gameHash;
        if (r.kind == AddResult::Kind::Added || r.kind == AddResult::Kind::Replaced) sent.push_back(g);
        return r;
    };
    // Ann's game of 5 waves, then her own going on from it to 11: its row's waves change.
    add(playedGame("ann", "ta", 20, 20, 0, "2027-01-02T10:00:00Z"), AddResult::Kind::Added);
    placesAreTheTables();
    const AddResult resumed = add(playedGame("ann", "ta", 45, 20, 3, "2027-01-02T13:00:00Z"), AddResult::Kind::Replaced);
    EXPECT_EQ(resumed.game.waves, 11);
    sent.erase(sent.begin());  // the 5 waves' text is that entry now
    placesAreTheTables();
    // Bob's going on from it is refused, and a game over its budget: nothing counted.
    add(playedGame("bob", "tb", 90, 20, 3, "2027-01-02T14:00:00Z"), AddResult::Kind::ContinuesAnother);
    NewGame over = playedGame("cat", "tc", 60, 0, 7, "2027-01-02T15:00:00Z");
    over.budgets = {{"token tc", 1}};
    add(over, AddResult::Kind::OverBudget);
    placesAreTheTables();
    // A copy stored while a game was shared gives its entry to the player's game.
    add(playedGame("eve", "te", 16, 16, 0, "2027-01-03T10:05:00Z", 6), AddResult::Kind::Added);
    NewGame live = playedGame("pat", "tp", 40, 16, 1, "2027-01-03T10:30:00Z", 6);
    live.claimedSince = "2027-01-03T10:00:00Z";
    const AddResult mine = add(live, AddResult::Kind::Replaced);
    EXPECT_EQ(mine.game.waves, 10);
    sent.erase(sent.end() - 2);  // eve's text is pat's entry now
    placesAreTheTables();
    EXPECT_EQ(store_->gameCount(), kGames + 2);
}

// The file holds the token hashes: for the server's user alone, whatever
// the umask, and a file an older server left readable to all is made so.
TEST(SqliteFile, IsTheServersUsersAlone) {
    const fs::path folder = fs::temp_directory_path() / ("tenlanes-sqlite-mode-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const mode_t was = ::umask(0022);
    const auto modeOf = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    {
        auto store = server::openSqliteStore((folder / "new.sqlite").string());
        store->addGame(newGame("ann", "ta", "g1", 5, 77, "2027-01-01T10:00:00Z"));
        EXPECT_EQ(modeOf(folder / "new.sqlite"), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(modeOf(folder / "new.sqlite-wal"), fs::perms::owner_read | fs::perms::owner_write);
    }
    std::ofstream(folder / "old.sqlite").close();
    fs::permissions(folder / "old.sqlite", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                               fs::perms::others_read);
    server::openSqliteStore((folder / "old.sqlite").string());
    EXPECT_EQ(modeOf(folder / "old.sqlite"), fs::perms::owner_read | fs::perms::owner_write);
    // A link is not followed.
    fs::create_symlink(folder / "old.sqlite", folder / "link.sqlite");
    EXPECT_THROW(server::openSqliteStore((folder / "link.sqlite").string()), std::runtime_error);
    ::umask(was);
    fs::remove_all(folder);
}

// A write the file system refuses is reported as what it is, not as the
// failed ROLLBACK after it, and the store goes on once there is room.
TEST(SqliteFile, AWriteWithNoRoomSaysSoAndLosesNothing) {
    const fs::path folder = fs::temp_directory_path() / ("tenlanes-sqlite-full-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto store = server::openSqliteStore((folder / "games.sqlite").string());
    ASSERT_EQ(store->addGame(newGame("ann", "ta", "g1", 5, 77, "2027-01-01T10:00:00Z")).kind, AddResult::Kind::Added);
    NewGame large = newGame("ann", "ta", "g2", 6, 77, "2027-01-01T11:00:00Z");
    large.recording += std::string(4 << 20, '#');
    std::string error;
    {
        // No file may grow: every write past a file's end fails, as on a
        // full disk.
        rlimit was{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
        struct sigaction ignore = {}, old = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &old);
        std::uintmax_t most = 0;
        for (const auto& entry : fs::directory_iterator(folder)) most = std::max(most, entry.file_size());
        rlimit none = was;
        none.rlim_cur = most;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        try {
            store->addGame(large);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        ::setrlimit(RLIMIT_FSIZE, &was);
        ::sigaction(SIGXFSZ, &old, nullptr);
    }
    EXPECT_NE(error.find("may grow no larger"), std::string::npos) << error;
    EXPECT_EQ(error.find("rollback"), std::string::npos) << error;
    EXPECT_EQ(store->gameCount(), 1);
    EXPECT_EQ(store->addGame(large).kind, AddResult::Kind::Added);
    EXPECT_EQ(store->gameCount(), 2);
    store.reset();
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
