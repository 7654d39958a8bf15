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
