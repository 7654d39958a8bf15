// The live game's sender against a fake server that keeps the game as a
// real one does (lines numbered from 1, a request from a line it does not
// hold yet refused with 409 and what it holds), with the faults of a real
// network scripted in: dropped connections, lost answers, errors, garbage,
// answers that never come.
#include "online_client/share_sender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "fake_http_server.h"
#include "online_client/share_session.h"

namespace {

using fake_http::Answer;
using FakeAnswer = fake_http::Answer::Kind;
using namespace std::chrono_literals;

constexpr char kGame[] = "0123456789abcdef";

// What the server holds of one live game.
struct LiveModel {
    std::vector<std::string> lines;
    long reads = 0;
    int starts = 0;
    std::vector<std::string> statuses;  // what the player does, as each request said it
    std::vector<long> waves;            // the wave the game is on, as each request said it
    bool lostAnswer = false;  // the request was taken, its answer is lost

    // Faults by the request's number (from 1): before it is looked at.
    std::map<int, Answer> before;
    // The request is taken, and its answer lost.
    std::map<int, bool> loseAnswer;
    // The server forgets all but this many lines before it looks.
    std::map<int, long> forgetTo;

    static std::vector<std::string> split(const std::string& body) {
        std::vector<std::string> out;
        for (std::size_t at = 0; at < body.size();) {
            const std::size_t end = body.find('\n', at);
            out.push_back(body.substr(at, end - at + 1));
            at = end + 1;
        }
        return out;
    }
    static long number(const std::string& target, const std::string& key) {
        const std::size_t at = target.find(key + "=");
        return at == std::string::npos ? -1 : std::stol(target.substr(at + key.size() + 1));
    }
    std::string held() const { return "{\"confirmed\":" + std::to_string(lines.size()) + "}"; }

    Answer answer(const fake_http::Request& r, int index) {
        if (before.count(index)) return before[index];
        if (forgetTo.count(index)) lines.resize(static_cast<std::size_t>(forgetTo[index]));
        Answer a = take(r);
        return loseAnswer.count(index) ? fake_http::kind(FakeAnswer::Drop) : a;
    }
    Answer take(const fake_http::Request& r) {
        if (r.header("authorization") != "Bearer 0123456789abcdef0123456789abcdef") return fake_http::reply(403, "{}");
        if (r.target.rfind("/api/live?name=Ann", 0) == 0) {
            ++starts;
            lines = split(r.body);
            return fake_http::reply(201, std::string("{\"game\":\"") + kGame + "\",\"url\":\"/live/" + kGame +
                                             "\",\"confirmed\":" + std::to_string(lines.size()) + "}");
        }
        if (r.target.rfind(std::string("/api/live/") + kGame + "?from=", 0) != 0) return fake_http::reply(404, "{}");
        const long from = number(r.target, "from");
        if (from > static_cast<long>(lines.size()) + 1)
            return fake_http::reply(409, "{\"status\":409,\"error\":\"a gap\",\"confirmed\":" + std::to_string(lines.size()) + "}");
        long k = from;
        for (const std::string& line : split(r.body)) {
            if (k++ > static_cast<long>(lines.size())) lines.push_back(line);
        }
        reads = std::max(reads, number(r.target, "reads"));
        if (const std::size_t at = r.target.find("&status="); at != std::string::npos)
            statuses.push_back(r.target.substr(at + 8));
        if (const long wave = number(r.target, "wave"); wave >= 0) waves.push_back(wave);
        if (!lines.empty() && lines.back().rfind("end ", 0) == 0)
            return fake_http::reply(200, "{\"confirmed\":" + std::to_string(lines.size()) +
                                             ",\"ended\":true,\"game\":{\"id\":7,\"place\":3,\"url\":\"/games/7\"}}");
        return fake_http::reply(200, held());
    }
};

struct Fixture {
    LiveModel model;
    int count = 0;
    fake_http::Server server{[this](const fake_http::Request& r) { return model.answer(r, ++count); }};
    std::atomic<long> reads{0};
    std::atomic<long> looks{0};  // at the reads

    static online_client::LiveSenderSettings quick() {
        online_client::LiveSenderSettings s;
        s.firstPause = 1ms;
        s.longestPause = 20ms;
        s.clockEvery = 5ms;
        return s;
    }
    online_client::LiveTarget target() const { return {server.url(), "Ann", "0123456789abcdef0123456789abcdef"}; }
    std::unique_ptr<online_client::LiveSender> sender(online_client::LiveSenderSettings settings = quick()) {
        return std::make_unique<online_client::LiveSender>(target(), [this] {
            ++looks;
            return reads.load();
        }, settings);
    }
    bool holds(std::size_t n) {
        return server.waitUntil([&] { return model.lines.size() >= n; });
    }
};

const std::string kHeader = "# Ten Lanes test recording\n# replay it\nseed 5\n";

std::vector<std::string> gameLines(int keys) {
    std::vector<std::string> all = LiveModel::split(kHeader);
    for (int i = 1; i <= keys; ++i) all.push_back(std::to_string(i * 10) + " 32\n");
    all.push_back("end " + std::to_string(keys * 10 + 5) + " quit\n");
    return all;
}

// Whatever the network does, the server ends up with every line once, in
// order, and the sender with the game's end.
TEST(LiveSender, EveryLineArrivesInOrderWhateverTheNetworkDoes) {
    struct Case {
        const char* what;
        std::map<int, Answer> before;
        std::map<int, bool> lose;
        std::map<int, long> forget;
    };
    const Answer error500 = fake_http::reply(500, "{\"error\":\"busy\"}");
    const Answer busy503 = fake_http::reply(503, "{\"error\":\"full\"}", {"Retry-After: 0"});
    const Case cases[] = {
        {"a network that never fails", {}, {}, {}},
        {"the first try dropped", {{1, fake_http::kind(FakeAnswer::Drop)}}, {}, {}},
        {"dropped connections later", {{3, fake_http::kind(FakeAnswer::Drop)}, {6, fake_http::kind(FakeAnswer::Drop)}}, {}, {}},
        {"errors and busy answers", {{2, error500}, {4, busy503}, {5, error500}}, {}, {}},
        {"garbage for an answer", {{1, fake_http::kind(FakeAnswer::Garbage)}, {4, fake_http::kind(FakeAnswer::Garbage)}}, {}, {}},
        {"answers that are not the server's",
         {{2, fake_http::reply(200, "not json")}, {3, fake_http::reply(200, "{\"confirmed\":99999}")}}, {}, {}},
        {"answers lost after the lines were taken", {}, {{1, true}, {3, true}, {7, true}}, {}},
        {"a server that forgot lines it had confirmed", {}, {}, {{5, 2}, {9, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.model.before = c.before;
        f.model.loseAnswer = c.lose;
        f.model.forgetTo = c.forget;
        auto sender = f.sender();
        const std::vector<std::string> all = gameLines(12);
        // A line at a time, each sent before the next comes, so that the
        // faults fall on different lines.
        for (std::size_t i = 0; i + 1 < all.size(); ++i) {
            sender->add(all[i]);
            if (i >= 2) {
                ASSERT_TRUE(f.holds(i + 1));
            }
        }
        sender->add(all.back());
        const online_client::LiveReport report = sender->finish(30s);
        EXPECT_EQ(report.stopped, "");
        EXPECT_TRUE(report.ended);
        EXPECT_EQ(report.confirmed, static_cast<long>(all.size()));
        EXPECT_EQ(report.address, f.server.url() + "/live/" + kGame);
        EXPECT_EQ(report.gamePath, "/games/7");
        EXPECT_EQ(report.place, 3);
        f.server.waitUntil([] { return true; });
        EXPECT_EQ(f.model.lines, all);
        EXPECT_EQ(f.model.starts, 1 + (c.lose.count(1) ? 1 : 0));
    }
}

// After a 409 the lines go again from the one after those the server
// holds; after a lost answer, from the one after those it confirmed.
TEST(LiveSender, ResumesFromWhatTheServerConfirmed) {
    Fixture f;
    f.model.forgetTo = {{3, 1}};  // the third request finds the server holding line 1 alone
    auto sender = f.sender();
    const std::vector<std::string> all = gameLines(3);
    for (std::size_t i = 0; i < 4; ++i) sender->add(all[i]);
    ASSERT_TRUE(f.holds(4));
    sender->add(all[4]);
    ASSERT_TRUE(f.holds(5));
    sender->add(all[5]);
    ASSERT_TRUE(f.holds(6));
    const std::vector<fake_http::Request> requests = f.server.requests();
    ASSERT_GE(requests.size(), 4u);
    // The start holds the header up to the seed line, then line 4 follows.
    EXPECT_EQ(requests[0].body, kHeader);
    EXPECT_EQ(LiveModel::number(requests[1].target, "from"), 4);
    // Lines from 5 find a server that holds 1 (409): from 2 again.
    EXPECT_EQ(LiveModel::number(requests[2].target, "from"), 5);
    EXPECT_EQ(LiveModel::number(requests[3].target, "from"), 2);
    EXPECT_EQ(requests[3].body, all[1] + all[2] + all[3] + all[4]);
}

// The game's thread never waits on the network: while the server holds the
// first request without answering, every line is queued at once. Then the
// sender goes on as soon as the server answers again.
TEST(LiveSender, TheGameNeverWaitsOnTheServer) {
    Fixture f;
    f.model.before = {{1, fake_http::kind(FakeAnswer::Hold)}};
    auto sender = f.sender();
    const std::vector<std::string> all = gameLines(20000);
    for (std::size_t i = 0; i < 3; ++i) sender->add(all[i]);
    ASSERT_TRUE(f.server.waitForHolding(1));
    for (std::size_t i = 3; i < all.size(); ++i) sender->add(all[i]);
    // All were queued while the first request is still held.
    EXPECT_EQ(f.server.holding(), 1);
    EXPECT_EQ(sender->report().lines, static_cast<long>(all.size()));
    EXPECT_EQ(sender->report().confirmed, 0);
    f.server.release();
    const online_client::LiveReport report = sender->finish(60s);
    EXPECT_TRUE(report.ended);
    f.server.waitUntil([] { return true; });
    EXPECT_EQ(f.model.lines, all);
}

// What is kept is bounded: a game longer than a server holds stops the
// sharing, drops what was kept, and says how far the server got.
TEST(LiveSender, KeepsNoMoreThanItsBound) {
    Fixture f;
    f.model.before = {{2, fake_http::kind(FakeAnswer::Hold)}};
    online_client::LiveSenderSettings settings = Fixture::quick();
    settings.maxKeptBytes = 4096;
    auto sender = f.sender(settings);
    const std::vector<std::string> all = gameLines(2000);
    for (std::size_t i = 0; i < 3; ++i) sender->add(all[i]);
    ASSERT_TRUE(f.holds(3));
    for (std::size_t i = 3; i < all.size(); ++i) sender->add(all[i]);
    const online_client::LiveReport held = sender->report();
    EXPECT_NE(held.stopped.find("the most a live game may hold"), std::string::npos) << held.stopped;
    // It took lines up to its bound, and no more.
    std::size_t bytes = 0;
    for (long i = 0; i < held.lines; ++i) bytes += all[static_cast<std::size_t>(i)].size();
    EXPECT_LE(bytes, 4096u);
    EXPECT_GT(bytes + all[static_cast<std::size_t>(held.lines)].size(), 4096u);
    f.server.release();
    const online_client::LiveReport report = sender->finish(30s);
    EXPECT_EQ(report.heldBytes, 0u);
    EXPECT_EQ(report.lines, held.lines);
    EXPECT_FALSE(report.ended);
    // (libcurl may send a request again by itself when a connection it kept
    // dies before the answer: the server may then hold more than 3.)
    EXPECT_EQ(online_client::shareWarning(report, "tenlanes --submit"),
              "tenlanes: the game at " + report.address + " stopped at line " + std::to_string(report.confirmed) +
                  " of " + std::to_string(held.lines) +
                  ": the game grew past 4096 bytes, the most a live game may hold; send the whole game later with: "
                  "tenlanes --submit");
}

// The reads go out while the game runs, as many as are counted (a read is
// counted once its key line has been added), so that a spectator of a game
// held by its player stands where the player stands.
TEST(LiveSender, TheClockFollowsTheReads) {
    Fixture f;
    auto sender = f.sender();
    sender->add(kHeader);
    ASSERT_TRUE(f.holds(3));
    f.reads = 120;
    EXPECT_TRUE(f.server.waitUntil([&] { return f.model.reads == 120; }));
    f.reads = 300;
    EXPECT_TRUE(f.server.waitUntil([&] { return f.model.reads == 300; }));
    sender->finish(10s);
}

// Reads that stand still (a game paused, a message waiting for its key)
// send nothing, and are looked at once a clock's interval: the sender
// sleeps, rather than spinning until they move again. Nothing can be
// waited for here, so the test watches a quarter of a second go by.
TEST(LiveSender, ReadsStandingStillAreLookedAtOnceAnInterval) {
    Fixture f;
    online_client::LiveSenderSettings settings = Fixture::quick();
    settings.clockEvery = 50ms;
    auto sender = f.sender(settings);
    sender->add(kHeader);
    ASSERT_TRUE(f.holds(3));
    f.reads = 120;
    ASSERT_TRUE(f.server.waitUntil([&] { return f.model.reads == 120; }));
    const int requests = f.count;
    const long looks = f.looks.load();
    std::this_thread::sleep_for(250ms);
    EXPECT_LE(f.looks.load() - looks, 10);  // some 5, and millions spinning
    EXPECT_EQ(f.count, requests);
    sender->finish(10s);
}

// A refusal is the same answer when asked again: the sharing stops at once,
// with the server's words.
TEST(LiveSender, ARefusalStopsTheSharing) {
    Fixture f;
    f.model.before = {{1, fake_http::reply(403, "{\"status\":403,\"error\":\"the name Ann is another player's\"}")}};
    auto sender = f.sender();
    sender->add(kHeader);
    sender->add("5 32\n");
    ASSERT_TRUE(f.server.waitFor([](const auto& r) { return !r.empty(); }));
    const online_client::LiveReport report = sender->finish(10s);
    EXPECT_EQ(report.stopped, "the server refused it (403): the name Ann is another player's");
    EXPECT_EQ(f.server.requests().size(), 1u);
    EXPECT_EQ(online_client::shareWarning(report, "tenlanes --submit"),
              "tenlanes: this game was not shared: the server refused it (403): the name Ann is another player's; "
              "send the whole game later with: tenlanes --submit");
}

// What a finished sender says it left undone, and how to send it.
TEST(LiveShare, SaysWhatTheSenderCouldNotSend) {
    online_client::LiveReport live;
    live.address = "http://h/live/0123456789abcdef";
    live.lines = 40;
    struct Case {
        const char* what;
        std::function<void(online_client::LiveReport&)> change;
        std::optional<std::string> submit;
        std::string line;
    };
    const Case cases[] = {
        {"all confirmed", [](online_client::LiveReport& r) { r.confirmed = 40; }, "tenlanes --submit", ""},
        {"ended and kept", [](online_client::LiveReport& r) { r.confirmed = 40, r.ended = true, r.gamePath = "/games/7"; },
         "tenlanes --submit", ""},
        {"ended and refused",
         [](online_client::LiveReport& r) { r.confirmed = 40, r.ended = true, r.refused = "out of step at tick 3"; },
         "tenlanes --submit", "tenlanes: the server refused the game: out of step at tick 3"},
        {"out of time",
         [](online_client::LiveReport& r) { r.confirmed = 31, r.trouble = "cannot reach http://h: Connection refused"; },
         "tenlanes --submit 'a b.keys'",
         "tenlanes: the server did not confirm lines 32 to 40 of the game at http://h/live/0123456789abcdef "
         "(cannot reach http://h: Connection refused); send the whole game later with: tenlanes --submit 'a b.keys'"},
        {"never started, not recorded",
         [](online_client::LiveReport& r) { r.address.clear(), r.trouble = "the server answered 500"; }, std::nullopt,
         "tenlanes: this game was not shared: the server answered 500; it was not recorded, so it cannot be sent "
         "again"},
        {"nothing to send", [](online_client::LiveReport& r) { r.lines = 0, r.address.clear(); }, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        online_client::LiveReport r = live;
        c.change(r);
        EXPECT_EQ(online_client::shareWarning(r, c.submit), c.line);
    }
}

}  // namespace

namespace {

// What the player does goes beside the lines as soon as it changes, and
// only then: a game begins playing, and reads that move say nothing more.
TEST(LiveSender, WhatThePlayerDoesGoesOnceEachTimeItChanges) {
    Fixture f;
    std::atomic<protocol::LiveStatus> status{protocol::LiveStatus::Playing};
    auto sender = std::make_unique<online_client::LiveSender>(
        f.target(), [&f] { return f.reads.load(); }, [&status] { return status.load(); }, Fixture::quick());
    sender->add(kHeader);
    ASSERT_TRUE(f.holds(3));
    const auto said = [&f](std::vector<std::string> words) {
        return f.server.waitUntil([&] { return f.model.statuses == words; });
    };
    f.reads = 5;
    ASSERT_TRUE(f.server.waitUntil([&] { return f.model.reads == 5; }));
    EXPECT_TRUE(f.model.statuses.empty());
    status = protocol::LiveStatus::Paused;
    EXPECT_TRUE(said({"paused"}));
    status = protocol::LiveStatus::Help;
    EXPECT_TRUE(said({"paused", "help"}));
    status = protocol::LiveStatus::Playing;
    f.reads = 9;
    EXPECT_TRUE(said({"paused", "help", "playing"}));
    ASSERT_TRUE(f.server.waitUntil([&] { return f.model.reads == 9; }));
    sender->add("12 32\nend 20 quit\n");
    const online_client::LiveReport report = sender->finish(5s);
    EXPECT_TRUE(report.ended);
    EXPECT_EQ(f.model.statuses, (std::vector<std::string>{"paused", "help", "playing"}));
}

}  // namespace

namespace {

// The wave the game is on goes beside the lines as soon as it changes, and
// only then (down as well, when a lost game begins again); none before the
// first tick, and none past what a server takes.
TEST(LiveSender, TheWaveGoesOnceEachTimeItChanges) {
    Fixture f;
    std::atomic<long> wave{0};
    auto sender = std::make_unique<online_client::LiveSender>(
        f.target(), [&f] { return f.reads.load(); }, [] { return protocol::LiveStatus::Playing; },
        [&wave] { return wave.load(); }, Fixture::quick());
    sender->add(kHeader);
    ASSERT_TRUE(f.holds(3));
    const auto said = [&f](std::vector<long> waves) {
        return f.server.waitUntil([&] { return f.model.waves == waves; });
    };
    f.reads = 5;
    ASSERT_TRUE(f.server.waitUntil([&] { return f.model.reads == 5; }));
    EXPECT_TRUE(f.model.waves.empty());
    wave = 1;
    EXPECT_TRUE(said({1}));
    f.reads = 9;
    ASSERT_TRUE(f.server.waitUntil([&] { return f.model.reads == 9; }));
    wave = 4;
    EXPECT_TRUE(said({1, 4}));
    wave = 1;
    EXPECT_TRUE(said({1, 4, 1}));
    wave = static_cast<long>(protocol::kMaxLiveWave) + 1;
    f.reads = 12;
    ASSERT_TRUE(f.server.waitUntil([&] { return f.model.reads == 12; }));
    sender->add("12 32\nend 20 quit\n");
    const online_client::LiveReport report = sender->finish(5s);
    EXPECT_TRUE(report.ended);
    EXPECT_EQ(f.model.waves, (std::vector<long>{1, 4, 1}));
}

}  // namespace
