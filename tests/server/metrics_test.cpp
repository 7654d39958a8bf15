// The operator's counters without a network: requests by route row and
// status, uploads by outcome, the database's latency histogram, the levels
// read at a scrape, the counts kept from many threads at once, the text
// exposition format they are written in, and the log line of a refused
// request with the client's bytes escaped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/live_games.h"
#include "server/measured_store.h"
#include "server/metrics.h"
#include "server/request_log.h"
#include "server/routes.h"
#include "server/service.h"
#include "server/site_files.h"

namespace {

using server::DatabaseCall;
using server::Metrics;

// The pointer is used after the result of routeOf is gone, so it must point at something that
// outlives that result. It is null when no row takes the method on that path, and the callers here
// pass only pairs that have a row.
const server::Route* rowOf(const char* method, const char* path) { return server::routeOf(method, path).route; }

// The samples of an exposition, "name{labels}" to value, each line checked
// against the text format as it is read: every sample's family has its
// HELP and TYPE lines before it, and every line is a comment or a sample.
std::map<std::string, double> samplesOf(const std::string& text) {
    // Three groups: the name, the label set with its braces if there is one, and the value. Inside
    // a label's value a quote, a backslash or a newline may not stand bare, only behind a
    // backslash. Without labels the second group is empty, so the sample's key is its bare name.
    static const std::regex sample(
        R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\.)*"(?:,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\.)*")*\})? (-?[0-9][0-9.e+-]*|\+Inf|-Inf|NaN)$)");
    static const std::regex help(R"(^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+$)");
    static const std::regex type(R"(^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary|untyped)$)");
    std::map<std::string, double> samples;
    std::map<std::string, std::string> typed;
    // Only the latest HELP is remembered, so a TYPE passes only if it names the same family with
    // no other HELP in between. A TYPE before the first HELP is compared with an empty name and
    // fails.
    std::string helped;
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        // The three patterns exclude one another, since a sample's name cannot begin with '#'. An
        // empty line matches none of them and ends in the last branch as a failure.
        if (std::regex_match(line, m, help)) {
            helped = m[1];
        } else if (std::regex_match(line, m, type)) {
            // The checks in here are the kind that let the function go on: gtest's ASSERT macros
            // return without a value, which a function that returns a map cannot do.
            EXPECT_EQ(m[1], helped) << "TYPE without its HELP: " << line;
            typed[m[1]] = m[2];
        } else if (std::regex_match(line, m, sample)) {
            // A histogram declares one family but writes its samples under longer names:
            // tenlanes_database_call_seconds_bucket belongs to tenlanes_database_call_seconds. The
            // whole name is looked up first, so a family whose own name ends in _count is left as
            // it is, and a suffix is cut only when what remains has a TYPE.
            std::string family = m[1];
            if (!typed.count(family))
                for (const char* suffix : {"_bucket", "_sum", "_count"})
                    if (family.ends_with(suffix) && typed.count(family.substr(0, family.size() - std::strlen(suffix))))
                        family = family.substr(0, family.size() - std::strlen(suffix));
            EXPECT_TRUE(typed.count(family)) << "a sample of no family: " << line;
            // The key is the name and the labels exactly as written, so a lookup must give the
            // labels in the same order and with the same quoting.
            samples[std::string(m[1]) + std::string(m[2])] = std::stod(m[3] == "+Inf" ? "inf" : std::string(m[3]));
        } else {
            ADD_FAILURE() << "not a line of the text format: " << line;
        }
    }
    return samples;
}

// An upload's outcome is read from the status of its answer: 201 is stored, 200 already stored,
// and 413, 429, 422 and 503 are each a reason of refusal. No separate call reports it.
TEST(Metrics, RequestsAreCountedByRowAndStatusAndUploadsByWhatBecameOfThem) {
    Metrics metrics;
    struct Answered {
        const char* method;
        const char* path;
        int status;
        int times;
    };
    // The GETs stand here to show that only the upload's row feeds the upload counters: the 200s
    // of /api/games/7 and /metrics must leave already_stored at 1, and the two 404s must add no
    // refusal.
    const Answered answers[] = {
        {"POST", "/api/games", 201, 2}, {"POST", "/api/games", 200, 1}, {"POST", "/api/games", 413, 3},
        {"POST", "/api/games", 429, 1}, {"POST", "/api/games", 422, 1}, {"POST", "/api/games", 503, 1},
        {"GET", "/api/games/7", 404, 2}, {"GET", "/api/games/7", 200, 1}, {"GET", "/metrics", 200, 1},
    };
    for (const Answered& a : answers)
        for (int i = 0; i < a.times; ++i) metrics.answered(rowOf(a.method, a.path), a.status);
    // An answer without a row is still counted, under the route "none".
    metrics.answered(nullptr, 431);
    metrics.answered(nullptr, 7);  // no status of HTTP's: counted as the server's failure

    const auto samples = samplesOf(metrics.exposition(std::nullopt));
    // The route label is the row's methods and pattern, not the address asked for: /api/games/7 is
    // counted under /api/games/{game}, so the number of series does not grow with the number of
    // games.
    const std::map<std::string, double> expected = {
        {R"(tenlanes_http_requests_total{route="POST /api/games",status="201"})", 2},
        {R"(tenlanes_http_requests_total{route="POST /api/games",status="200"})", 1},
        {R"(tenlanes_http_requests_total{route="POST /api/games",status="413"})", 3},
        {R"(tenlanes_http_requests_total{route="POST /api/games",status="429"})", 1},
        {R"(tenlanes_http_requests_total{route="POST /api/games",status="422"})", 1},
        {R"(tenlanes_http_requests_total{route="POST /api/games",status="503"})", 1},
        {R"(tenlanes_http_requests_total{route="GET HEAD /api/games/{game}",status="404"})", 2},
        {R"(tenlanes_http_requests_total{route="GET HEAD /api/games/{game}",status="200"})", 1},
        {R"(tenlanes_http_requests_total{route="GET HEAD /metrics",status="200"})", 1},
        {R"(tenlanes_http_requests_total{route="none",status="431"})", 1},
        {R"(tenlanes_http_requests_total{route="none",status="500"})", 1},
        {R"(tenlanes_uploads_accepted_total{result="stored"})", 2},
        {R"(tenlanes_uploads_accepted_total{result="already_stored"})", 1},
        {R"(tenlanes_uploads_refused_total{reason="too_large"})", 3},
        {R"(tenlanes_uploads_refused_total{reason="rate_limited"})", 1},
        {R"(tenlanes_uploads_refused_total{reason="replay_refused"})", 1},
        {R"(tenlanes_uploads_refused_total{reason="busy"})", 1},
    };
    // The presence of a sample is asserted first because at() throws on a missing key, which would
    // hide the name that was looked for.
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(samples.count(name)) << name;
        EXPECT_EQ(samples.at(name), value) << name;
    }
    // Only what happened is shown.
    std::size_t requestSamples = 0;
    // Each comparison adds 1 or 0. The 11 are six statuses of POST /api/games, two of
    // /api/games/{game}, one of /metrics and two of "none", so a series written with a count of 0
    // would show up here.
    for (const auto& [name, value] : samples) requestSamples += name.starts_with("tenlanes_http_requests_total");
    EXPECT_EQ(requestSamples, 11u);
    // The store could not say how many games are played: no guess.
    EXPECT_FALSE(samples.count("tenlanes_live_games"));
}

TEST(Metrics, TheDatabasesLatencyIsAHistogramOfEachCall) {
    Metrics metrics;
    using std::chrono::microseconds;
    // At a bound is within it; past the last, only in +Inf.
    for (const auto took : {microseconds(100), microseconds(500), microseconds(501), microseconds(20000000)})
        metrics.databaseCall(DatabaseCall::AddGame, took);
    // A second call with its own time, to see that its buckets are apart from those of addGame.
    metrics.databaseCall(DatabaseCall::LiveLines, microseconds(3000));
    const auto samples = samplesOf(metrics.exposition(std::nullopt));
    // A missing bucket gives -1, which no count can equal, so the comparison fails as well and the
    // test goes on to the other bounds.
    const auto bucket = [&](const char* call, const char* le) {
        const std::string name =
            std::string("tenlanes_database_call_seconds_bucket{call=\"") + call + "\",le=\"" + le + "\"}";
        EXPECT_TRUE(samples.count(name)) << name;
        return samples.count(name) ? samples.at(name) : -1;
    };
    // Buckets are cumulative: 0.0005 holds the 100 and the 500 microseconds, 0.001 those two and
    // the 501. The 20 seconds lie past the bound of 10, which therefore stays at 3, and only +Inf
    // reaches 4, the same as the count.
    EXPECT_EQ(bucket("addGame", "0.0005"), 2);
    EXPECT_EQ(bucket("addGame", "0.001"), 3);
    EXPECT_EQ(bucket("addGame", "10"), 3);
    EXPECT_EQ(bucket("addGame", "+Inf"), 4);
    EXPECT_EQ(samples.at(R"(tenlanes_database_call_seconds_count{call="addGame"})"), 4);
    // The sum is in seconds: 0.0001 + 0.0005 + 0.000501 + 20 = 20.001101. The tolerance is for the
    // rounding of the addition and of the printed number.
    EXPECT_NEAR(samples.at(R"(tenlanes_database_call_seconds_sum{call="addGame"})"), 20.001101, 1e-9);
    // 3000 microseconds are 0.003 seconds, so the first bound that holds them is 0.005.
    EXPECT_EQ(bucket("liveLines", "0.0025"), 0);
    EXPECT_EQ(bucket("liveLines", "0.005"), 1);
    // A call never made has no series.
    EXPECT_FALSE(samples.count(R"(tenlanes_database_call_seconds_count{call="table"})"));
}

TEST(Metrics, EveryCountFromManyThreadsAtOnceIsKept) {
    Metrics metrics;
    // Looked up once, before the threads start, so that they all count on the same series and
    // contend for it.
    const server::Route* upload = rowOf("POST", "/api/games");
    constexpr int kThreads = 8, kEach = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                metrics.answered(upload, 201);
                metrics.databaseCall(DatabaseCall::Game, std::chrono::microseconds(1));
                metrics.replayed(0.25);
            }
        });
    // The exposition is read only after all the threads have ended. Each total must then be
    // exactly 8 * 20000 = 160000, and a single lost increment fails the test.
    for (auto& t : threads) t.join();
    const auto samples = samplesOf(metrics.exposition(std::nullopt));
    EXPECT_EQ(samples.at(R"(tenlanes_http_requests_total{route="POST /api/games",status="201"})"), kThreads * kEach);
    EXPECT_EQ(samples.at(R"(tenlanes_database_call_seconds_count{call="game"})"), kThreads * kEach);
    EXPECT_EQ(samples.at("tenlanes_replays_total"), kThreads * kEach);
    // A quarter is exact in binary and so is every partial sum, so the order in which the threads
    // add cannot change the total of 40000.
    EXPECT_DOUBLE_EQ(samples.at("tenlanes_replay_cpu_seconds_total"), 0.25 * kThreads * kEach);
}

TEST(Metrics, LevelsAreReadFromTheirHoldersAtTheScrape) {
    Metrics metrics;
    server::MetricsGauges now{3, 20, 7, 2, 4096};
    // The lambda holds now by reference, and the change to now further down is seen without
    // setting gauges again. A level remembered from the first exposition would still say 7.
    metrics.gauges = [&] { return now; };
    // The number of live games comes in as the argument, not from the gauges.
    auto samples = samplesOf(metrics.exposition(5));
    EXPECT_EQ(samples.at("tenlanes_replay_queue"), 3);
    EXPECT_EQ(samples.at("tenlanes_replay_queue_limit"), 20);
    EXPECT_EQ(samples.at("tenlanes_spectators"), 7);
    EXPECT_EQ(samples.at("tenlanes_relay_games"), 2);
    EXPECT_EQ(samples.at("tenlanes_relay_held_bytes"), 4096);
    EXPECT_EQ(samples.at("tenlanes_live_games"), 5);
    now.spectators = 0;
    EXPECT_EQ(samplesOf(metrics.exposition(5)).at("tenlanes_spectators"), 0);
}

TEST(Metrics, AReplayThatCannotStartIsRememberedUntilOneDoes) {
    Metrics metrics;
    EXPECT_EQ(metrics.replayFailure(), "");
    // The words are kept as given, and the empty string stands for no failure. It is replayStarted
    // that clears them.
    metrics.replayFailed("cannot start a replay: Resource temporarily unavailable");
    EXPECT_EQ(metrics.replayFailure(), "cannot start a replay: Resource temporarily unavailable");
    metrics.replayStarted();
    EXPECT_EQ(metrics.replayFailure(), "");
}

TEST(Metrics, TheMeasuredStoreTimesEachCallUnderItsOwnName) {
    // The process's number keeps test programs that run at the same time out of each other's
    // folder. One left behind by an earlier process with the same number is removed first, so the
    // store begins empty.
    const auto folder = std::filesystem::temp_directory_path() / ("tenlanes-metrics-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        const auto store = server::openSqliteStore((folder / "games.sqlite").string());
        Metrics metrics;
        // Declared after the store and the metrics it is built on, so it is destroyed before them.
        // The block ends before the folder is removed, so that the database is closed by then.
        const auto measured = server::measureStore(*store, metrics);
        // A game that is not found is a call like any other: the two misses make the count of 2
        // below.
        EXPECT_FALSE(measured->game(1));
        EXPECT_FALSE(measured->game(2));
        EXPECT_TRUE(measured->table(server::TableQuery{}).empty());
        EXPECT_TRUE(measured->playingLive(10).empty());
        const auto samples = samplesOf(metrics.exposition(std::nullopt));
        EXPECT_EQ(samples.at(R"(tenlanes_database_call_seconds_count{call="game"})"), 2);
        EXPECT_EQ(samples.at(R"(tenlanes_database_call_seconds_count{call="table"})"), 1);
        EXPECT_EQ(samples.at(R"(tenlanes_database_call_seconds_count{call="playingLive"})"), 1);
        // Only the calls made have a series, even though the store offers more.
        EXPECT_FALSE(samples.count(R"(tenlanes_database_call_seconds_count{call="addGame"})"));
    }
    std::filesystem::remove_all(folder);
}

// The operator's two addresses as the route table serves them: nothing
// without the counters; with them, /metrics in the text format with the
// store's calls and the live games, and /healthz naming what is wrong (in
// the build tree no replay program stands where the test's own program
// would find it, so replays cannot be started).
TEST(Metrics, TheOperatorsAddressesAnswerFromTheCounters) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("tenlanes-monitoring-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        const auto store = server::openSqliteStore((folder / "games.sqlite").string());
        Metrics metrics;
        const auto measured = server::measureStore(*store, metrics);
        server::LiveGames live(*measured, server::LiveSettings{.startsPerMinute = 0, .postsPerMinute = 0, .maxGames = 100, .gamesPerPlayer = 100, .abandonSeconds = 1800, .keepSeconds = 86400, .storage = {}});
        server::Service service(*measured, nullptr, 0, live);
        const auto get = [&](const char* target) {
            server::Request r;
            r.method = "GET";
            r.target = target;
            r.address = "127.0.0.1";
            return service.answer(r);
        };
        // The same two addresses are asked before and after monitorWith, so the 404 here comes
        // from the missing counters and not from a missing row.
        EXPECT_EQ(get("/metrics").status, 404);
        EXPECT_EQ(get("/healthz").status, 404);

        service.monitorWith(metrics);
        // The 1 and the 5 are looked for twice below: in the scrape, and as replayQueue and
        // replayQueueLimit in the health answer.
        metrics.gauges = [] { return server::MetricsGauges{1, 5, 0, 0, 0}; };
        const server::Response scraped = get("/metrics");
        EXPECT_EQ(scraped.status, 200);
        EXPECT_EQ(scraped.contentType, "text/plain; version=0.0.4; charset=utf-8");
        const auto samples = samplesOf(scraped.body);
        // A count of none is shown as 0, unlike a count that is not known, which leaves the sample
        // out.
        EXPECT_EQ(samples.at("tenlanes_live_games"), 0);
        EXPECT_EQ(samples.at("tenlanes_replay_queue"), 1);
        // The test makes no playingLive call itself. The one counted was made through the measured
        // store by the objects built on it, before the body was written.
        EXPECT_EQ(samples.at(R"(tenlanes_database_call_seconds_count{call="playingLive"})"), 1);

        const server::Response health = get("/healthz");
        EXPECT_EQ(health.status, 503);
        // Only the beginning and the end of the body are compared, because the words between them
        // depend on where the test's program stands.
        EXPECT_TRUE(health.body.starts_with(
            R"({"ready":false,"database":"reachable","replays":"cannot run its replay program )"))
            << health.body;
        EXPECT_TRUE(health.body.ends_with(R"(,"replayQueue":1,"replayQueueLimit":5})" "\n")) << health.body;
        EXPECT_TRUE(health.reason.starts_with("not ready: the replays: cannot run its replay program "))
            << health.reason;
    }
    std::filesystem::remove_all(folder);
}

TEST(RequestLog, ARefusalIsOneLineWithTheClientsBytesEscapedAndCutShort) {
    struct Case {
        std::string target, reason, line;
    };
    const std::string longTarget = "/" + std::string(300, 'a');
    // The line breaks become \x0d\x0a, so a client cannot begin a log line of its own, and its
    // backslash becomes \x5c, so it cannot pass for an escape. Escaping goes by bytes: the two
    // bytes of é give two escapes. The reason is escaped too, and an empty one is replaced by
    // words. The long target is cut at kLoggedTargetBytes and marked with three dots.
    const Case cases[] = {
        {"/api/games?name=ann", "the recording is larger than 8 MiB",
         "tenlanes-server: 413 POST /api/games?name=ann from 127.0.0.2: the recording is larger than 8 MiB"},
        {"/x\r\nFAKE: 200 GET / from 10.0.0.1\\", "no such address",
         "tenlanes-server: 413 POST /x\\x0d\\x0aFAKE: 200 GET / from 10.0.0.1\\x5c from 127.0.0.2: no such address"},
        {"/\xc3\xa9\x1b[2J", "", "tenlanes-server: 413 POST /\\xc3\\xa9\\x1b[2J from 127.0.0.2: no reason given"},
        {longTarget, "line 2: \x7f", "tenlanes-server: 413 POST " + longTarget.substr(0, server::kLoggedTargetBytes) +
                                         "... from 127.0.0.2: line 2: \\x7f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::refusalLine(413, "POST", c.target, "127.0.0.2", c.reason), c.line) << c.target;
}

}  // namespace
