// The service without a network, on an SQLite store of the test's own: the
// answers to the tables' and games' addresses, good and bad; hostile
// uploads, each refused with its status and nothing stored; live games'
// starts refused with theirs, and their lines each answered with theirs. The real server's scripts keep what needs
// the network (the bounds a connection holds a request to, streams,
// several servers).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "key_files/key_script.h"
#include "server/kept_recording.h"
#include "server/live_games.h"
#include "server/player_name.h"
#include "server/service.h"
#include "server/sha256.h"
#include "server/site_files.h"
#include "server/store.h"
#include "server/verify.h"

namespace {

namespace fs = std::filesystem;
using server::Request;
using server::Response;

// Two well-formed tokens stand for two players; tests that need a bad token derive it from these
// or write an empty one.
constexpr const char* kTokenA = "0123456789abcdef0123456789abcdef";
constexpr const char* kTokenB = "fedcba9876543210fedcba9876543210";

// Read in binary, so that the bytes compared with an answer or uploaded are exactly the file's. A
// file that can't be opened gives an empty string, not a failure, so a wrong path shows up only in
// a later check.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string recordingNamed(const char* name) { return fileText(fs::path(TENLANES_RECORDINGS_DIR) / name); }

// Every error is one JSON line with its own status.
void expectError(const Response& r, int status, const std::string& what) {
    // The regex has to match the whole body: the status is repeated inside it, the error text
    // isn't empty and holds no line end, and one line end closes it. An answer with a further
    // field after the error doesn't fit, so such answers are checked by their own test.
    EXPECT_EQ(r.status, status) << what << ": " << r.body;
    EXPECT_TRUE(std::regex_match(r.body, std::regex("\\{\"status\":" + std::to_string(status) +
                                                    ",\"error\":\"[^\\n]+\"\\}\\n")))
        << what << ": " << r.body;
}

// Each test gets its own store, live games and service, made anew in SetUp. The service and the
// live games share one store, so a game played live and an upload of it meet there, and tests also
// add rows to the store directly to set up what an upload can't.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. An id can come round again, so whatever an earlier run left there is removed
        // before the folder is made.
        folder_ = fs::temp_directory_path() / ("tenlanes-service-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "site");
        fs::copy_file(fs::path(TENLANES_PAGE_DIR) / "index.html", folder_ / "site" / "index.html");
        // A link that leads out of the site's folder, there for the test that asks for /passwd.txt
        // and must get a 404 although the name exists in the folder.
        fs::create_symlink("/etc/passwd", folder_ / "site" / "passwd.txt");
        store_ = server::openSqliteStore((folder_ / "games.sqlite").string());
        // A limit of 0 per minute is no limit, so tests may start games and post lines as fast as
        // they like without being refused for their rate.
        live_ = std::make_unique<server::LiveGames>(*store_, server::LiveSettings{.startsPerMinute = 0, .postsPerMinute = 0, .maxGames = 100, .gamesPerPlayer = 100, .abandonSeconds = 1800, .keepSeconds = 86400, .storage = {}});
        service_ = std::make_unique<server::Service>(
            *store_, std::make_unique<server::SiteFiles>((folder_ / "site").string()), 0, *live_);
    }
    // Torn down in the reverse of the order they were made: the service was given the live games
    // and the store, and the live games the store. The folder goes last, once the store that has
    // its database there is gone.
    void TearDown() override {
        service_.reset();
        live_.reset();
        store_.reset();
        fs::remove_all(folder_);
    }

    Response get(const std::string& target, const std::string& method = "GET") {
        Request r;
        r.method = method;
        r.target = target;
        r.address = "127.0.0.1";
        return service_->answer(r);
    }

    // An upload as the connection makes it: admitted, replayed, stored.
    Response upload(const std::string& name, const std::string& token, const std::string& recording) {
        // The name goes into the address as it is given, so callers percent-encode it. An empty
        // token sends no authorization at all, and a refused admission returns before the
        // recording is replayed, so a bad name or token is answered first whatever the recording
        // holds.
        Request r;
        r.method = "POST";
        r.target = "/api/games?name=" + name;
        if (!token.empty()) r.authorization = "Bearer " + token;
        r.address = "127.0.0.1";
        auto admitted = service_->admit(r);
        if (auto* refused = std::get_if<Response>(&admitted)) return *refused;
        return service_->store(std::get<server::Upload>(admitted), recording, server::verifyRecording(recording));
    }

    fs::path folder_;
    std::unique_ptr<server::Store> store_;
    std::unique_ptr<server::LiveGames> live_;
    std::unique_ptr<server::Service> service_;
};

TEST_F(ServiceTest, StorageBudgetsRefuseWithWhenToTryAgainAndKeepNothing) {
    // Room for walls.keys as it is kept (about 1 KiB), not for every-kind.keys beside it.
    service_->storage = {2, 100};
    // The first number of the budget is the player's and the second the address's. With {2, 100}
    // only the player's can run out here.
    ASSERT_EQ(upload("ann", kTokenA, recordingNamed("walls.keys")).status, 201);
    const Response over = upload("ann", kTokenA, recordingNamed("every-kind.keys"));
    expectError(over, 429, "past the player's budget");
    EXPECT_NE(over.body.find("try again after midnight UTC"), std::string::npos) << over.body;
    const auto retry = std::find_if(over.headers.begin(), over.headers.end(),
                                    [](const auto& h) { return h.first == "Retry-After"; });
    ASSERT_NE(retry, over.headers.end());
    // The budget starts afresh at midnight UTC, so the wait is at least a second and never more
    // than a day, 86400 seconds.
    const int seconds = std::stoi(retry->second);
    EXPECT_GT(seconds, 0);
    EXPECT_LE(seconds, 86400);
    EXPECT_EQ(store_->gameCount(), 1);
    // The address's budget holds across tokens.
    service_->storage = {100, 2};
    expectError(upload("bob", kTokenB, recordingNamed("every-kind.keys")), 429, "past the address's budget");
    EXPECT_EQ(store_->gameCount(), 1);
    // A game already stored costs nothing, and no limit is no limit.
    EXPECT_EQ(upload("bob", kTokenB, recordingNamed("walls.keys")).status, 200);
    service_->storage = {0, 0};
    // The very recording refused twice above is now stored, which shows that only the budgets
    // stood in its way.
    EXPECT_EQ(upload("bob", kTokenB, recordingNamed("every-kind.keys")).status, 201);
}

TEST_F(ServiceTest, ASharedGameIsItsPlayersFromItsFirstLine) {
    // The lines are kept one by one, each with the line end that getline takes off, so that a part
    // of them joined together is again a piece of the recording.
    std::vector<std::string> walls;
    {
        std::istringstream in(recordingNamed("walls.keys"));
        for (std::string line; std::getline(in, line);) walls.push_back(line + "\n");
    }
    Request start;
    start.method = "POST";
    start.target = "/api/live?name=ann";
    start.authorization = std::string("Bearer ") + kTokenA;
    start.address = "127.0.0.1";
    // A start has two steps: admitStart judges the request and gives a LiveStarter, and start
    // takes that with the first lines and gives the game its id.
    auto admitted = live_->admitStart(start);
    ASSERT_TRUE(std::holds_alternative<server::LiveStarter>(admitted));
    std::string sent;
    for (std::size_t i = 0; i < 58; ++i) sent += walls[i];
    const server::LiveAnswer started = live_->start(std::get<server::LiveStarter>(admitted), sent);
    ASSERT_EQ(started.response.status, 201) << started.response.body;
    // What a spectator has seen, with an end of its own; the whole, with the
    // comments and checks changed: neither is taken while it is played.
    long lastRead = 0;
    // Finds the latest read among the keys sent so far, so that the end added below comes 3000
    // after it and the copied piece makes a whole recording.
    for (const auto& e : key_files::parseKeyScript(sent).events) lastRead = std::max(lastRead, e.read);
    const Response seen = upload("bob", kTokenB, sent + "end " + std::to_string(lastRead + 3000) + " quit\n");
    expectError(seen, 409, "what a spectator has seen");
    EXPECT_NE(seen.body.find("begins as the game ann is playing (/live/" + started.id + ")"), std::string::npos)
        << seen.body;
    // With a comment in front and the check lines left out, the text no longer begins as the live
    // game's does, so the refusal can't rest on comparing bytes.
    std::string whole = "# a comment\n";
    for (const std::string& line : walls)
        if (!line.starts_with("check ")) whole += line;
    expectError(upload("bob", kTokenB, whole), 409, "the whole");
    // Both refusals left the store empty. That matters for the next upload: the same text from ann
    // must be answered 201 as a new game, not 200 as one already stored.
    EXPECT_EQ(store_->gameCount(), 0);
    // Its player's own is not another's.
    EXPECT_EQ(upload("ann", kTokenA, whole).status, 201);
}

TEST_F(ServiceTest, TablesAndGamesAnswerAndBadAddressesAreRefusedWithTheirStatus) {
    ASSERT_EQ(upload("ann", kTokenA, recordingNamed("walls.keys")).status, 201);
    const Response daily = get("/api/daily?day=1970-01-01");
    EXPECT_EQ(daily.status, 200);
    // The seed is written out because a day must give the same seed for good: a change in how it
    // is derived would fail here.
    EXPECT_EQ(daily.body, "{\"day\":\"1970-01-01\",\"seed\":3793791033}\n");
    EXPECT_EQ(get("/api/games/1").status, 200);
    // The recording comes back in the form keptRecording gives it, which needn't be the bytes that
    // were sent, so the expected text goes through the same function.
    EXPECT_EQ(get("/api/games/1/recording").body, server::keptRecording(recordingNamed("walls.keys")));
    EXPECT_EQ(get("/games/1").body, fileText(fs::path(TENLANES_PAGE_DIR) / "index.html"));
    EXPECT_NE(get("/scores?seed=12345").body.find("No games scored yet"), std::string::npos);
    // A page past the end of a table is an empty list with no error, unlike page=0 below, which is
    // no page at all.
    EXPECT_EQ(get("/api/scores?seed=77&page=2").body, "[]\n");

    struct Refused {
        const char* target;
        int status;
    };
    // A bad value is 400 and a missing thing 404. 4294967296 is one more than 32 bits hold,
    // 2026-02-30 has the right shape but is no day, and a seed and a day can't be asked for
    // together. %2e%2e decodes to two dots, so it is refused as the plain form is.
    const Refused cases[] = {
        {"/api/scores?seed=4294967296", 400},
        {"/api/scores?day=2026-02-30", 400},
        {"/api/scores?seed=1&day=2026-01-01", 400},
        {"/api/scores?page=0", 400},
        {"/api/daily?day=tomorrow", 400},
        {"/api/scores?seed=%zz", 400},
        {"/api/games/999999", 404},
        {"/api/games/999999/recording", 404},
        {"/games/999999", 404},
        {"/api/games/1/other", 404},
        {"/live/0123456789abcdef", 404},
        {"/api/nothing", 404},
        // The page's folder holds no link out of it, no file above it, no hidden file.
        {"/passwd.txt", 404},
        {"/../CMakeLists.txt", 404},
        {"/%2e%2e/CMakeLists.txt", 404},
        {"/.hidden.html", 404},
    };
    for (const Refused& c : cases) expectError(get(c.target), c.status, c.target);
    const Response method = get("/api/scores", "DELETE");
    expectError(method, 405, "DELETE /api/scores");
}

// A game's story: the game's own fields and what its replay saw, kept when it
// was stored; a game stored before stories were kept has the fields and no
// story, until it is sent again.
TEST_F(ServiceTest, AGamesStoryIsItsFieldsAndWhatItsReplaySaw) {
    const std::string walls = recordingNamed("walls.keys");
    const server::Verdict verdict = server::verifyRecording(walls);
    ASSERT_EQ(upload("ann", kTokenA, walls).status, 201);
    const Response told = get("/api/games/1/story");
    ASSERT_EQ(told.status, 200) << told.body;
    // The game's body ends in a closing brace and a line end. Taking 2 off its size leaves the
    // part that the story's answer has to begin with, and the story follows from there.
    const std::string game = get("/api/games/1").body;
    // The game as /api/games/1 gives it, then its story.
    EXPECT_EQ(told.body.substr(0, game.size() - 2), game.substr(0, game.size() - 2));
    // 18 is the length of the expected text, from the comma to the opening bracket of the rows.
    EXPECT_EQ(told.body.substr(game.size() - 2, 18), ",\"story\":{\"rows\":[") << told.body;
    EXPECT_NE(told.body.find("\"waves\":" + std::to_string(verdict.waves) + ","), std::string::npos);
    // One row of the story with its fields in order. livesLost is one number and nine more, so ten
    // in all, and lives may be below zero.
    const std::regex row("\\{\"first\":\\d+,\"last\":\\d+,\"start\":\\{\"gold\":\\d+,\"wood\":\\d+,\"lives\":-?\\d+\\},"
                         "\"end\":\\{\"gold\":\\d+,\"wood\":\\d+,\"lives\":-?\\d+\\},\"mostOnField\":\\d+,"
                         "\"livesLost\":\\[\\d+(,\\d+){9}\\],\"ended\":\"(cleared|lost|playing)\"\\}");
    // Rows are counted by how many pieces fit the pattern, so a row with a field missing or
    // misnamed lowers the count and fails against the verdict's own number of rows.
    const auto rows = std::distance(std::sregex_iterator(told.body.begin(), told.body.end(), row), std::sregex_iterator());
    EXPECT_EQ(static_cast<std::size_t>(rows), verdict.story.rows.size());
    EXPECT_EQ(told.body.substr(told.body.size() - 4), "]}}\n");
    EXPECT_EQ(told.contentType, "application/json");

    // Stored as an older server stored it: no story, until it is sent again.
    const std::string everyKind = recordingNamed("every-kind.keys");
    // The recording is replayed here only for its hash. The row put into the store has to carry
    // the same hash, or the upload further down would be taken for a new game and answered 201.
    const server::Verdict everyVerdict = server::verifyRecording(everyKind);
    server::NewGame other;
    other.name = "bob";
    other.nameKey = "bob";
    // Hashed from the token that bob uploads with later, so that the name belongs to him and the
    // second upload isn't refused as another player's.
    other.tokenHash = server::sha256Hex(kTokenB);
    other.gameHash = everyVerdict.gameHash;
    other.recording = everyKind;
    // The waves, seed and day are made up and not what the recording holds; the answer below must
    // give them back as they were stored.
    other.waves = 3;
    other.seed = 9;
    other.day = "2026-01-01";
    other.submitted = "2026-01-01T00:00:00Z";
    const server::AddResult added = store_->addGame(other);
    ASSERT_EQ(added.kind, server::AddResult::Kind::Added);
    const std::string id = std::to_string(added.game.id);
    const Response none = get("/api/games/" + id + "/story");
    EXPECT_EQ(none.status, 200);
    // The story is there as null rather than left out, so a reader can tell that the game exists
    // but has none.
    EXPECT_EQ(none.body, "{\"game\":" + id +
                             ",\"name\":\"bob\",\"waves\":3,\"seed\":9,\"day\":\"2026-01-01\","
                             "\"submitted\":\"2026-01-01T00:00:00Z\",\"story\":null}\n");
    // 200 says that the game was held already, and the next line shows that the upload still added
    // the story its row lacked.
    ASSERT_EQ(upload("bob", kTokenB, everyKind).status, 200);
    EXPECT_NE(get("/api/games/" + id + "/story").body.find(",\"story\":{\"rows\":[{\"first\":1,"), std::string::npos);
    expectError(get("/api/games/999999/story"), 404, "no such game's story");
    expectError(get("/api/games/1/story", "POST"), 405, "POST a story");
}

// The header's value, or empty.
std::string header(const Response& r, const std::string& name) {
    // Names are compared letter for letter, capitals included, and the first match wins when a
    // header is there twice.
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return {};
}

// The address in a Link: <ADDRESS>; rel="next".
std::string nextOf(const Response& r) {
    // Gives an empty string both when there is no Link and when it has another shape, so a test
    // that expects a next page has to check that the result isn't empty.
    const std::string link = header(r, "Link");
    std::smatch m;
    if (!std::regex_match(link, m, std::regex("<([^>]+)>; rel=\"next\""))) return {};
    return m[1];
}

TEST_F(ServiceTest, PagesGoOnByKeyAndAPlayersGamesArePagedTheSameWay) {
    // 55 games of ann's (many of as many waves, some at one second), 5 of bob's.
    for (int i = 0; i < 60; ++i) {
        // Waves repeat every 4 games, days every 2 and seconds every 3, so games 0 and 12 agree in
        // all three. Only the game's number tells such rows apart, and a key without it would skip
        // or repeat some of them at the edge of a page.
        server::NewGame g;
        g.name = i < 55 ? "ann" : "bob";
        g.nameKey = server::nameKey(g.name);
        g.tokenHash = g.name;
        // Each game needs a hash of its own, or the store would take it for one it holds and not
        // answer Added. The recording is never replayed here, so one letter is enough.
        g.gameHash = "h" + std::to_string(i);
        g.recording = "x";
        g.waves = i % 4;
        g.seed = 7;
        g.submitted = "2027-01-0" + std::to_string(1 + i % 2) + "T10:00:0" + std::to_string(i % 3) + "Z";
        g.day = g.submitted.substr(0, 10);
        ASSERT_EQ(store_->addGame(g).kind, server::AddResult::Kind::Added);
    }
    struct Table {
        const char* first;
        const char* second;  // by number, as it answered before
        std::size_t rest;
    };
    // A page holds 50 games, so of 60 games 10 are left for the second page, and of ann's 55 only
    // 5.
    const Table tables[] = {
        {"/api/scores", "/api/scores?page=2", 10},
        {"/api/scores?seed=7", "/api/scores?seed=7&page=2", 10},
        {"/api/players/ann", "/api/players/ann?page=2", 5},
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.first);
        const Response first = get(t.first);
        ASSERT_EQ(first.status, 200);
        const std::string next = nextOf(first);
        ASSERT_FALSE(next.empty()) << header(first, "Link");
        EXPECT_NE(next.find("after="), std::string::npos);
        // The address is followed just as the server gave it. Nothing is stored in between, so the
        // page after the key and page 2 must be the same bytes.
        const Response second = get(next);
        EXPECT_EQ(second.body, get(t.second).body);
        // Each game in the list is one flat object, so counting opening braces counts the games.
        EXPECT_EQ(std::count(second.body.begin(), second.body.end(), '{'), static_cast<long>(t.rest));
        // The last page has no next address, which is how a reader that follows the links knows to
        // stop.
        EXPECT_EQ(header(second, "Link"), "");
    }
    const std::string bob = get("/api/players/bob").body;
    EXPECT_EQ(bob.find("\"name\":\"ann\""), std::string::npos);
    EXPECT_EQ(std::count(bob.begin(), bob.end(), '{'), 5);
    EXPECT_EQ(get("/api/players/nobody").body, "[]\n");

    // The page: each name a link to the player's, the next page by key with its places.
    const Response page = get("/scores");
    EXPECT_NE(page.body.find("<a href=\"/players/ann\">ann</a>"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page.body, m, std::regex("<a href=\"([^\"]+)\">Next page</a>")));
    // In the page the address is escaped as HTML, so &amp; is turned back into & before it is
    // asked for, as a browser would do.
    std::string nextPage = std::regex_replace(std::string(m[1]), std::regex("&amp;"), "&");
    // A key says where to go on but not which place that is, so the link also carries the place of
    // the next page's first row: 51, after 50 rows.
    EXPECT_NE(nextPage.find("from=51"), std::string::npos) << nextPage;
    EXPECT_NE(get(nextPage).body.find("<tr><td>51</td>"), std::string::npos);
    EXPECT_NE(get("/players/ann").body.find("<h1>Games of ann</h1>"), std::string::npos);

    struct Refused {
        const char* target;
        const char* words;
    };
    // Pages by number end at 20, and page 21 points the reader to after= instead. The number of
    // twenty nines is too big even for 64 bits. A key needs all three parts in full: a day without
    // its time, game 0 and waves below 0 are each refused.
    const Refused refused[] = {
        {"/api/scores?page=21", "after="},
        {"/api/scores?page=99999999999999999999", "from 1 to 20"},
        {"/api/scores?page=2&after=1,2027-01-01T10:00:00Z,3", "not both"},
        {"/api/scores?after=garbage", "WAVES,SUBMITTED,GAME"},
        {"/api/scores?after=1,2027-01-01,3", "WAVES,SUBMITTED,GAME"},
        {"/api/scores?after=1,2027-01-01T10:00:00Z,0", "WAVES,SUBMITTED,GAME"},
        {"/api/scores?after=-1,2027-01-01T10:00:00Z,3", "WAVES,SUBMITTED,GAME"},
        {"/scores?after=1,2027-01-01T10:00:00Z,3&from=0", "a place"},
        {"/api/players/", "a player's name"},
        {"/api/players/%zz", "a player's name"},
        {"/api/players/%20ann", "a player's name"},
        {"/players/ann?day=2027-01-01", "no seed or day"},
    };
    for (const Refused& c : refused) {
        const Response r = get(c.target);
        expectError(r, 400, c.target);
        EXPECT_NE(r.body.find(c.words), std::string::npos) << c.target << ": " << r.body;
    }
}

TEST_F(ServiceTest, TheTablesKeptInMemoryAreMadeAgainWhenAGameIsStored) {
    // The clock is held at the first second of that day, so the test's idea of today and the
    // service's are the same whenever it runs.
    service_->now = [] { return std::time_t{1798934400}; };  // 2027-01-03
    const std::string today = "2027-01-03";
    // These first reads matter: they let the service keep the empty tables, so the later ones fail
    // if a kept table is served after a game has been stored.
    EXPECT_EQ(get("/api/scores").body, "[]\n");
    EXPECT_EQ(get("/api/scores?day=" + today).body, "[]\n");
    ASSERT_EQ(upload("ann", kTokenA, recordingNamed("walls.keys")).status, 201);
    EXPECT_NE(get("/api/scores").body.find("\"name\":\"ann\""), std::string::npos);
    // A game of today's seed, stored today.
    server::NewGame g;
    g.name = "bob";
    g.nameKey = server::nameKey(g.name);
    g.tokenHash = "b";
    g.gameHash = "today";
    g.recording = "x";
    g.waves = 3;
    g.seed = 1;
    // The day's seed is asked of the service rather than written here, since the day's table takes
    // the game only if it was played on that seed.
    const Response daily = get("/api/daily?day=" + today);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(daily.body, m, std::regex("\"seed\":([0-9]+)")));
    g.seed = static_cast<std::uint32_t>(std::stoul(m[1]));
    g.submitted = today + "T12:00:00Z";
    g.day = today;
    // This goes straight to the store and not through the service's own upload, so the kept tables
    // have to notice a game that the service didn't store itself. Both the day's table and the one
    // of all games must show it.
    store_->addGame(g);
    EXPECT_NE(get("/api/scores?day=" + today).body.find("\"name\":\"bob\""), std::string::npos);
    EXPECT_NE(get("/api/scores").body.find("\"name\":\"bob\""), std::string::npos);
}

TEST_F(ServiceTest, HostileUploadsAreRefusedWithTheirStatusAndNothingIsStored) {
    const std::string walls = recordingNamed("walls.keys");
    // This game claims the name ann for the first token, and it makes 1 the count that no refused
    // upload below may change.
    ASSERT_EQ(upload("ann", kTokenA, walls).status, 201);
    // A short recording that is good in itself, as its 201 at the end shows, so the cases that use
    // it are refused for their name or token alone.
    const std::string fresh = "seed 4\nend 2002 quit\n";

    std::string outOfStep;  // every-kind without its keys
    {
        // Leaves out the lines that begin with a digit, which are the keys, and keeps the seed,
        // checks and end. The text still parses, but the replay no longer comes to what the checks
        // say.
        std::istringstream in(recordingNamed("every-kind.keys"));
        for (std::string line; std::getline(in, line);)
            if (line.empty() || line[0] < '0' || line[0] > '9') outOfStep += line + "\n";
    }
    // Adds one to the place found so that the new line goes after the line end and before the end
    // line. This counts on the recording having an end line: without one, npos + 1 wraps to 0 and
    // the line would go in front of everything.
    const auto beforeEnd = [&](const std::string& line) {
        std::string text = walls;
        text.insert(text.find("\nend ") + 1, line + "\n");
        return text;
    };
    std::string lyingCheck = walls;
    {
        // The text searched for is 7 characters long, so at + 7 is where the check's number
        // begins. The next space ends that number, and the digest starts one after it. Changing
        // one digit to another keeps the line well formed, so only the replay can find it wrong.
        const auto at = lyingCheck.find("\ncheck ");
        const auto digest = lyingCheck.find(' ', at + 7) + 1;
        lyingCheck[digest] = lyingCheck[digest] == '0' ? '1' : '0';
    }

    struct Case {
        const char* what;
        int status;
        const char* name;  // percent-encoded
        const char* token;
        std::string recording;
    };
    // Kept in a variable because the case holds only a pointer to the text, which has to live as
    // long as the table does.
    const std::string upperToken = "FEDCBA9876543210FEDCBA9876543210";
    // The status tells what was wrong: 422 the recording, 403 a name that another token holds, 400
    // the name or token itself. kTokenB + 1 skips the first digit and so leaves 31.
    const Case cases[] = {
        {"malformed", 422, "bob", kTokenB, "seed 4\nfoo\n"},
        {"out of step", 422, "bob", kTokenB, outOfStep},
        {"forged score line", 422, "bob", kTokenB, beforeEnd("score 99")},
        {"check line that lies", 422, "bob", kTokenB, lyingCheck},
        {"check line past the end", 422, "bob", kTokenB, beforeEnd("check 2147483647 0000000000000000")},
        {"quit before the first wave", 422, "bob", kTokenB, "seed 4\nend 3 quit\n"},
        {"name claimed by another token", 403, "ann", kTokenB, fresh},
        {"no token", 400, "bob", "", fresh},
        {"token in capitals", 400, "bob", upperToken.c_str(), fresh},
        {"short token", 400, "bob", kTokenB + 1, fresh},
        {"no name", 400, "", kTokenB, fresh},
        {"name with a control byte", 400, "b%01ob", kTokenB, fresh},
        {"name with a line end", 400, "bob%0A", kTokenB, fresh},
        {"name with DEL", 400, "bob%7F", kTokenB, fresh},
        {"name of 25 characters", 400, "abcdefghijklmnopqrstuvwxy", kTokenB, fresh},
        {"name not UTF-8", 400, "bob%FF", kTokenB, fresh},
        {"name with a C1 control", 400, "bob%C2%9B", kTokenB, fresh},
    };
    for (const Case& c : cases) {
        expectError(upload(c.name, c.token, c.recording), c.status, c.what);
        // Checked after each case and not once at the end, so that a failure names the upload that
        // was stored.
        EXPECT_EQ(store_->gameCount(), 1) << c.what << ": a game was stored";
    }
    EXPECT_NE(upload("bob", kTokenB, outOfStep).body.find("out of step at tick"), std::string::npos);
    // The refused uploads claimed no name: bob is free for anyone.
    EXPECT_EQ(upload("bob", kTokenB, fresh).status, 201);
    // Two games: ann's from the start and the one bob has just stored.
    EXPECT_EQ(store_->gameCount(), 2);
}

TEST_F(ServiceTest, LiveStartsAreRefusedWithTheirStatusAndReason) {
    const std::string walls = recordingNamed("walls.keys");
    std::string wallsStart;
    {
        // The first three lines of a good recording, used where the name or token is at fault, so
        // that the lines can't be the reason for the refusal.
        std::istringstream in(walls);
        std::string line;
        for (int i = 0; i < 3 && std::getline(in, line); ++i) wallsStart += line + "\n";
    }
    struct Case {
        const char* what;
        int status;
        const char* reason;
        const char* name;
        const char* token;
        std::string lines;
    };
    // Too long a line is 413, while other bad lines are 422 with the line's number counted from 1.
    // The # and 256 zeros make 257 bytes before the line end, and \377 is a single byte that UTF-8
    // never uses.
    const Case cases[] = {
        {"no seed line", 422, "no seed line", "ann", kTokenA, "# no seed\n5 6\n"},
        {"a bad line", 422, "line 2: bad line: expected READ CODE", "ann", kTokenA, "seed 4\nfoo\n"},
        {"no line end", 422, "line 1 has no line end", "ann", kTokenA, "seed 4"},
        {"a line of 257 bytes", 413, "line 2 is longer than 256 bytes", "ann", kTokenA,
         "seed 4\n#" + std::string(256, '0') + "\n"},
        {"a lone CR", 422, "line 2: it has a control character", "ann", kTokenA, "seed 4\n# a\rb\n"},
        {"not UTF-8", 422, "line 2: it is not UTF-8", "ann", kTokenA, "seed 4\n# \377\n"},
        {"no name", 400, "the name is empty", "", kTokenA, wallsStart},
        {"a bad name", 400, "control character", "b%01ob", kTokenA, wallsStart},
        {"no token", 400, "no player token", "ann", "", wallsStart},
    };
    for (const Case& c : cases) {
        Request r;
        r.method = "POST";
        r.target = std::string("/api/live?name=") + c.name;
        if (*c.token) r.authorization = std::string("Bearer ") + c.token;
        r.address = "127.0.0.1";
        auto admitted = live_->admitStart(r);
        Response answer;
        // A refusal may come from either step, from the request when it is admitted or from the
        // lines when the game starts, and both are held to the same form.
        if (auto* refused = std::get_if<Response>(&admitted))
            answer = *refused;
        else
            answer = live_->start(std::get<server::LiveStarter>(admitted), c.lines).response;
        expectError(answer, c.status, c.what);
        EXPECT_NE(answer.body.find(c.reason), std::string::npos) << c.what << ": " << answer.body;
    }
    // None of the refused starts left a game in the list of live ones.
    EXPECT_EQ(get("/api/live").body, "[]\n");
}

TEST_F(ServiceTest, ALiveGamesLinesAreEachAnsweredWithTheirStatus) {
    std::vector<std::string> walls;
    {
        std::istringstream in(recordingNamed("walls.keys"));
        for (std::string line; std::getline(in, line);) walls.push_back(line + "\n");
    }
    // lines() reads the recording without checking its size, so the test stops here if the file is
    // too short for the numbers used below.
    ASSERT_GE(walls.size(), 81u);
    // Lines FIRST to LAST of walls.keys, numbered from 1.
    const auto lines = [&](std::size_t first, std::size_t last) {
        std::string text;
        for (std::size_t i = first; i <= last; ++i) text += walls[i - 1];
        return text;
    };
    Request start;
    start.method = "POST";
    start.target = "/api/live?name=ann";
    start.authorization = std::string("Bearer ") + kTokenA;
    start.address = "127.0.0.1";
    auto admitted = live_->admitStart(start);
    ASSERT_TRUE(std::holds_alternative<server::LiveStarter>(admitted));
    const server::LiveAnswer started = live_->start(std::get<server::LiveStarter>(admitted), lines(1, 3));
    ASSERT_EQ(started.response.status, 201) << started.response.body;
    const std::string game = started.id;

    struct Case {
        const char* what;
        int status;
        std::string id;
        const char* query;
        const char* token;
        std::string lines;
        int confirmed;  // after it
    };
    const Case cases[] = {
        {"a gap before the lines", 409, game, "from=5", kTokenA, lines(4, 50), 3},
        {"another player's token", 403, game, "from=4", kTokenB, lines(4, 50), 3},
        {"no token", 400, game, "from=4", "", lines(4, 50), 3},
        {"no such game", 404, "ffffffffffffffff", "from=4", kTokenA, lines(4, 50), 3},
        {"not a game's id", 404, "nothing", "from=4", kTokenA, lines(4, 50), 3},
        {"no first line number", 400, game, "reads=4", kTokenA, lines(4, 50), 3},
        {"line number 0", 400, game, "from=0", kTokenA, lines(4, 50), 3},
        {"a line of 257 bytes", 413, game, "from=4", kTokenA, std::string(257, '0') + "\n", 3},
        {"the next lines", 200, game, "from=4&reads=90", kTokenA, lines(4, 50), 50},
        {"some held already, the rest new", 200, game, "from=40&reads=300", kTokenA, lines(40, 80), 80},
        {"all held already", 200, game, "from=4&reads=10", kTokenA, lines(4, 10), 80},
        {"the reads alone", 200, game, "from=81&reads=1500", kTokenA, "", 80},
        {"reads that go back, ignored", 200, game, "from=81&reads=1400", kTokenA, "", 80},
        {"a check line going back", 422, game, "from=81", kTokenA, "check 1000 0000000000000000\n", 80},
        {"a second seed line", 422, game, "from=81", kTokenA, "5 6\nseed 9\n", 80},
    };
    for (const Case& c : cases) {
        Request r;
        r.method = "POST";
        r.target = "/api/live/" + c.id + "?" + c.query;
        if (*c.token) r.authorization = std::string("Bearer ") + c.token;
        r.address = "127.0.0.1";
        r.body = c.lines;
        const Response answer = live_->append(r).response;
        // A 409 also says how many lines the server holds, so that the sender knows where to go
        // on. That field comes after the error, which is why expectError isn't used for it.
        const std::string confirmed = ",\"confirmed\":" + std::to_string(c.confirmed) + "}";
        if (c.status == 200) {
            EXPECT_EQ(answer.status, 200) << c.what << ": " << answer.body;
            EXPECT_EQ(answer.body, "{\"confirmed\":" + std::to_string(c.confirmed) + "}\n") << c.what;
        } else if (c.status == 409) {
            EXPECT_EQ(answer.status, 409) << c.what << ": " << answer.body;
            EXPECT_NE(answer.body.find(confirmed + "\n"), std::string::npos) << c.what << ": " << answer.body;
        } else {
            expectError(answer, c.status, c.what);
        }
        // The list is read after refusals too, which shows that a refused post changed nothing,
        // whatever its own answer said.
        const std::string list = get("/api/live").body;
        EXPECT_NE(list.find("\"lines\":" + std::to_string(c.confirmed) + ","), std::string::npos)
            << c.what << ": the list says " << list;
    }
    // The later post with reads=1400 was answered 200 but didn't move the count back from 1500.
    EXPECT_NE(get("/api/live").body.find("\"reads\":1500,"), std::string::npos);
}

// The wave and what the player does, said beside the lines: kept with the
// game, told to its spectators (from the store, as another process would
// read them), listed best wave first; a wave that is not one is refused and
// changes nothing, a word the server does not know is not passed on.
TEST_F(ServiceTest, WhatAPlayerSaysBesideItsLinesIsKeptToldAndListed) {
    std::string start;
    {
        std::istringstream in(recordingNamed("walls.keys"));
        std::string line;
        for (int i = 0; i < 3 && std::getline(in, line); ++i) start += line + "\n";
    }
    // The checks in here are EXPECT and not ASSERT because an ASSERT returns without a value,
    // which a lambda that returns the game's id can't do.
    const auto begin = [&](const char* name, const char* token) {
        Request r;
        r.method = "POST";
        r.target = std::string("/api/live?name=") + name;
        r.authorization = std::string("Bearer ") + token;
        r.address = "127.0.0.1";
        auto admitted = live_->admitStart(r);
        EXPECT_TRUE(std::holds_alternative<server::LiveStarter>(admitted));
        const server::LiveAnswer started = live_->start(std::get<server::LiveStarter>(admitted), start);
        EXPECT_EQ(started.response.status, 201) << started.response.body;
        return started.id;
    };
    // Bob's game starts a second after Ann's.
    const auto startAt = std::make_shared<std::time_t>(std::time(nullptr));
    // The clock holds its own share of the time. The live games outlive this test's variables, as
    // they go only in TearDown, so a reference to a local would be left dangling until then.
    live_->now = [startAt] { return *startAt; };
    const std::string ann = begin("ann", kTokenA);
    ++*startAt;
    const std::string bob = begin("bob", kTokenB);
    // These posts carry no lines. from=4 is the line after the three held, so only what the query
    // says beside them can change the game.
    const auto post = [&](const std::string& id, const char* token, const std::string& query) {
        Request r;
        r.method = "POST";
        r.target = "/api/live/" + id + "?from=4" + query;
        r.authorization = std::string("Bearer ") + token;
        r.address = "127.0.0.1";
        return live_->append(r);
    };
    // The newest first while nobody has said a wave.
    EXPECT_LT(get("/api/live").body.find(bob), get("/api/live").body.find(ann));
    // A game whose player hasn't said a wave has no such field in the list, rather than a zero.
    EXPECT_EQ(get("/api/live").body.find("\"waves\""), std::string::npos);

    struct Case {
        const char* query;
        int status;
        std::int64_t wave;   // kept after it
        const char* said;    // the status kept after it
        bool news;           // the spectators have news
    };
    // The cases build on each other. What a post leaves out stays as it was, so wave=4 alone keeps
    // "paused". An unknown status is passed over with a 200, but a bad wave is a 400, an empty one
    // too, and leaves wave 1 in place. 1 and 1000000 are both taken; one past either end isn't.
    const Case cases[] = {
        {"&reads=5&wave=3&status=paused", 200, 3, "paused", true},
        {"&reads=5&wave=3&status=paused", 200, 3, "paused", false},  // nothing changed
        {"&wave=4", 200, 4, "paused", true},
        {"&status=dancing", 200, 4, "paused", false},
        {"&wave=1", 200, 1, "paused", true},  // a lost game begins again
        {"&wave=0", 400, 1, "paused", false},
        {"&wave=-2", 400, 1, "paused", false},
        {"&wave=x", 400, 1, "paused", false},
        {"&wave=", 400, 1, "paused", false},
        {"&wave=1000001", 400, 1, "paused", false},
        {"&wave=99999999999999999999", 400, 1, "paused", false},
        {"&wave=1000000&status=help", 200, 1000000, "help", true},
        {"&wave=12&status=playing", 200, 12, "playing", true},
    };
    for (const Case& c : cases) {
        const server::LiveAnswer answer = post(ann, kTokenA, c.query);
        EXPECT_EQ(answer.response.status, c.status) << c.query << ": " << answer.response.body;
        if (c.status == 400) {
            EXPECT_NE(answer.response.body.find("the wave is not a whole number from 1 to 1000000"), std::string::npos)
                << c.query;
        }
        // News is there only when something changed, so repeating the same wave and status, or
        // being refused, sends the spectators nothing.
        EXPECT_EQ(answer.news.has_value(), c.news) << c.query;
        if (answer.news) {
            EXPECT_EQ(answer.news->wave, c.wave) << c.query;
            EXPECT_EQ(answer.news->status, c.said) << c.query;
        }
        const auto told = live_->since(ann, 3);
        ASSERT_TRUE(told) << c.query;
        EXPECT_EQ(told->wave, c.wave) << c.query;
        EXPECT_EQ(told->status, c.said) << c.query;
    }
    // Best wave first, each with the wave it says.
    const std::string list = get("/api/live").body;
    // Bob's game is the newer and stood first before; ann's wave of 12 now puts hers ahead, as bob
    // has said none.
    EXPECT_LT(list.find(ann), list.find(bob)) << list;
    // The reads are still 5 because the later posts didn't give any, and lines stays 3 because
    // none were sent.
    EXPECT_NE(list.find("\"name\":\"ann\",\"seed\":77,\"lines\":3,\"reads\":5,\"waves\":12,"), std::string::npos) << list;
    // 13 is one more than ann's 12, enough to put bob's game first again.
    EXPECT_EQ(post(bob, kTokenB, "&wave=13").response.status, 200);
    EXPECT_LT(get("/api/live").body.find(bob), get("/api/live").body.find(ann));
}

}  // namespace
