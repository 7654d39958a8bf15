// The online client against exchanges recorded from a real tenlanes-server
// (tests/protocol/exchanges.json, made by tests/protocol/record.mjs; the
// page's script is held to the same ones by tests/web/protocol.test.mjs):
// a fake server answers each request with the answer the real one gave to
// the same request, and refuses any request it was never asked. So the
// client must ask what a server understands, byte for byte, and must make
// of each answer what it says.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "fake_http_server.h"
#include "online_client/share_sender.h"
#include "online_client/submit.h"
#include "online_client/watch_session.h"
#include "online_client/watch_stream.h"
#include "protocol/limits.h"
#include "temp_folder.h"

namespace recorded_exchanges {

using namespace std::chrono_literals;

const nlohmann::json& fixtures() {
    static const nlohmann::json all = [] {
        std::ifstream in(TENLANES_PROTOCOL_EXCHANGES);
        return nlohmann::json::parse(in);
    }();
    return all;
}

const nlohmann::json& exchange(const std::string& name) {
    for (const nlohmann::json& e : fixtures()["exchanges"])
        if (e["name"] == name) return e;
    throw std::runtime_error("no exchange " + name);
}

std::string header(const nlohmann::json& headers, const std::string& name) {
    return headers.contains(name) ? headers[name].get<std::string>() : std::string();
}

// A server that knows only the named exchanges, each answered once, in
// the order given among those the request fits.
class Replayer {
public:
    explicit Replayer(const std::vector<std::string>& names) {
        for (const std::string& n : names) left_.push_back(&exchange(n));
    }
    fake_http::Answer answer(const fake_http::Request& r) {
        std::lock_guard lock(mutex_);
        for (auto it = left_.begin(); it != left_.end(); ++it) {
            const nlohmann::json& asked = (**it)["request"];
            if (!fits(asked, r)) continue;
            const nlohmann::json& said = (**it)["answer"];
            left_.erase(it);
            fake_http::Answer a = fake_http::reply(said["status"].get<int>(), said["body"].get<std::string>());
            a.type = header(said["headers"], "content-type");
            for (const char* name : {"retry-after", "allow", "cache-control"})
                if (said["headers"].contains(name)) a.headers.push_back(std::string(name) + ": " + header(said["headers"], name));
            a.stream = a.type.starts_with("text/event-stream");
            return a;
        }
        unasked_.push_back(r.method + " " + r.target + " (last-event-id " + r.header("last-event-id") + ") " +
                           std::to_string(r.body.size()) + " bytes");
        return fake_http::reply(400, "{\"status\":400,\"error\":\"not a request the server was recorded answering\"}");
    }
    // More exchanges to answer, after those left.
    void add(const std::vector<std::string>& names) {
        std::lock_guard lock(mutex_);
        for (const std::string& n : names) left_.push_back(&exchange(n));
    }
    // The names of the exchanges not asked for yet.
    std::vector<std::string> leftNow() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> names;
        for (const nlohmann::json* e : left_) names.push_back((*e)["name"].get<std::string>());
        return names;
    }
    // Whether every exchange named has been asked for.
    bool allAsked() {
        std::lock_guard lock(mutex_);
        return left_.empty();
    }
    // The requests no recorded exchange fits.
    std::vector<std::string> unasked() {
        std::lock_guard lock(mutex_);
        return unasked_;
    }

private:
    static bool fits(const nlohmann::json& asked, const fake_http::Request& r) {
        const std::string body = asked.contains("body") ? asked["body"].get<std::string>() : "";
        const std::string token = header(asked["headers"], "Authorization");
        // A player's token is the player's own: its shape is the protocol's.
        static const std::regex kBearer("Bearer [0-9a-f]{32}");
        const bool tokenFits = token.empty() ? r.header("authorization").empty()
                                             : std::regex_match(r.header("authorization"), kBearer);
        return asked["method"] == r.method && asked["target"] == r.target && body == r.body && tokenFits &&
               header(asked["headers"], "Last-Event-ID") == r.header("last-event-id");
    }
    std::mutex mutex_;
    std::vector<const nlohmann::json*> left_;
    std::vector<std::string> unasked_;
};

// Sets an environment variable for the test's time.
struct Environment {
    Environment(const char* name, const std::string& value) : name_(name) {
        if (const char* was = std::getenv(name)) was_ = was;
        setenv(name, value.c_str(), 1);
    }
    ~Environment() {
        if (was_)
            setenv(name_, was_->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> was_;
};

// tenlanes --submit FILE: what it prints and its exit status for each of
// the server's answers to an upload.
TEST(RecordedExchanges, SubmitMakesOfEachAnswerWhatItSays) {
    struct Case {
        const char* exchange;
        int status;
        std::string out, err;  // PORT for the fake server's port, FILE for the recording's path
    };
    const std::vector<Case> cases = {
        {"upload", online_client::kSubmitAccepted, "Accepted: place 1. Watch it at http://127.0.0.1:PORT/games/1\n", ""},
        {"upload again", online_client::kSubmitAccepted,
         "The server had this game already: place 1. Watch it at http://127.0.0.1:PORT/games/1\n", ""},
        {"upload refused", online_client::kSubmitRefused, "",
         "tenlanes: the server refused \"FILE\": out of step at tick 2000: the recording says 074af2b5f402e17e, this game "
         "gives 074af2b5f402e17d\n"},
        {"upload of a name taken", online_client::kSubmitRefused, "",
         "tenlanes: the server refused \"FILE\": the name Ann belongs to another player\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exchange);
        apptest::TempFolder folder;
        Environment state("XDG_STATE_HOME", folder.path);
        Environment config("XDG_CONFIG_HOME", folder.path);
        const std::string file = folder.file("game.keys");
        std::ofstream(file) << exchange(c.exchange)["request"]["body"].get<std::string>();
        Replayer replayer({c.exchange});
        fake_http::Server server([&](const fake_http::Request& r) { return replayer.answer(r); });
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = online_client::submitGame(file, {server.url(), "Ann"});
        std::fflush(stdout);
        std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
        const std::string port = server.url().substr(server.url().rfind(':') + 1);
        for (std::string* text : {&out, &err}) {
            *text = std::regex_replace(*text, std::regex(":" + port + "/"), ":PORT/");
            if (const auto at = text->find(file); at != std::string::npos) text->replace(at, file.size(), "FILE");
        }
        EXPECT_EQ(replayer.unasked(), std::vector<std::string>{});
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
    }
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += lines[i] + "\n";
    return text;
}

template <typename Done>
bool waitUntil(Done done) {
    for (int i = 0; i < 6000 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

// tenlanes --share's sender, the server holding the game through the
// middle line: the start through the seed line, then the next lines with
// the reads, as the real server was asked; `last` answers what comes next.
struct SharedThroughTheMiddle {
    explicit SharedThroughTheMiddle(const std::string& last) : replayer({"live start", "live lines", last}) {
        settings.clockEvery = std::chrono::hours(1);  // the lines alone make the requests here
        sender = std::make_unique<online_client::LiveSender>(
            online_client::LiveTarget{server.url(), "Bea", f["token"].get<std::string>()}, [this] { return reads.load(); },
            [this] { return status.load(); }, [this] { return wave.load(); }, settings);
        sender->add(joined(lines, 0, seedLine));
        started = waitUntil([&] { return sender->started(); });
        reads = f["readsAtMiddle"].get<long>();
        sender->add(joined(lines, seedLine, middle));
        started = started && waitUntil([&] { return sender->report().confirmed == static_cast<long>(middle); });
    }
    const nlohmann::json& f = fixtures();
    const std::vector<std::string> lines = linesOf(f["shared"].get<std::string>());
    const std::size_t seedLine = f["seedLine"].get<std::size_t>(), middle = f["middle"].get<std::size_t>();
    Replayer replayer;
    fake_http::Server server{[this](const fake_http::Request& r) { return replayer.answer(r); }};
    std::atomic<long> reads{0};
    std::atomic<protocol::LiveStatus> status{protocol::LiveStatus::Playing};
    std::atomic<long> wave{0};
    online_client::LiveSenderSettings settings;
    std::unique_ptr<online_client::LiveSender> sender;
    bool started = false;
};

// The rest with the end: what the answer says of the game.
TEST(RecordedExchanges, TheSharedGameIsSentAsTheServerTakesIt) {
    SharedThroughTheMiddle shared("live end");
    ASSERT_TRUE(shared.started);
    shared.reads = shared.f["readsAtEnd"].get<long>();
    shared.sender->add(joined(shared.lines, shared.middle, shared.lines.size()));
    ASSERT_TRUE(waitUntil([&] { return shared.sender->report().ended; }));
    const online_client::LiveReport report = shared.sender->report();
    const std::string id = nlohmann::json::parse(exchange("live start")["answer"]["body"].get<std::string>())["game"];
    EXPECT_EQ(shared.replayer.unasked(), std::vector<std::string>{});
    EXPECT_EQ(report.address, shared.server.url() + "/live/" + id);
    EXPECT_EQ(report.confirmed, static_cast<long>(shared.lines.size()));
    EXPECT_EQ(report.gamePath, "/games/2");
    EXPECT_EQ(report.place, 1);
    EXPECT_EQ(report.refused, "");
    EXPECT_EQ(report.stopped, "");
}

// A refusal stops the sharing, in the server's words: here the game is
// another player's (another token sent its next line, with no reads).
TEST(RecordedExchanges, TheServersRefusalStopsTheSharing) {
    SharedThroughTheMiddle shared("live lines of another player");
    ASSERT_TRUE(shared.started);
    shared.reads = 0;
    shared.sender->add(joined(shared.lines, shared.middle, shared.middle + 1));
    ASSERT_TRUE(waitUntil([&] { return !shared.sender->report().stopped.empty(); }));
    EXPECT_EQ(shared.replayer.unasked(), std::vector<std::string>{});
    EXPECT_EQ(shared.sender->report().stopped, "the server refused it (403): this live game is another player's");
    EXPECT_FALSE(shared.sender->report().ended);
}

// What the player does goes beside the lines, with none here (the player
// paused between keys), as the server took it; a spectator who comes after
// is told it.
TEST(RecordedExchanges, WhatThePlayerDoesIsSentAndTold) {
    SharedThroughTheMiddle shared("live status");
    ASSERT_TRUE(shared.started);
    shared.status = protocol::LiveStatus::Paused;
    shared.sender->add("");  // the sender looks again, as it does between its requests
    ASSERT_TRUE(waitUntil([&] { return shared.replayer.allAsked(); }));
    EXPECT_EQ(shared.replayer.unasked(), std::vector<std::string>{});
    EXPECT_EQ(shared.sender->report().stopped, "");

    const nlohmann::json& f = fixtures();
    const std::string id = nlohmann::json::parse(exchange("live start")["answer"]["body"].get<std::string>())["game"];
    Replayer replayer({"live stream with the status"});
    fake_http::Server server([&](const fake_http::Request& r) { return replayer.answer(r); });
    std::mutex mutex;
    long lines = 0;
    std::vector<protocol::LiveStatus> told;
    online_client::LiveStreamHandler handler;
    handler.line = [&](long, const std::string&) {
        std::lock_guard lock(mutex);
        ++lines;
    };
    handler.reads = [](long) {};
    handler.status = [&](protocol::LiveStatus status) {
        std::lock_guard lock(mutex);
        told.push_back(status);
    };
    handler.end = [](const online_client::LiveEnd&) {};
    handler.trouble = [](const std::string&, bool) {};
    online_client::LiveStream stream({server.url(), id}, handler, {});
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return !told.empty();
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(told, std::vector<protocol::LiveStatus>{protocol::LiveStatus::Paused});
    EXPECT_EQ(lines, f["middle"].get<long>()) << "the lines come before what the player does";
}

// The wave goes beside the lines once it changes, as the server took it; a
// wave past the most a server takes (which it refuses) is never said: the
// status goes alone while it stands. A spectator who comes after hears the
// lines and the status whole, the wave between them.
TEST(RecordedExchanges, TheWaveIsSentAsTheServerTakesIt) {
    SharedThroughTheMiddle shared("live status");
    ASSERT_TRUE(shared.started);
    Replayer& replayer = shared.replayer;
    const auto askedAll = [&] { return waitUntil([&] { return replayer.allAsked() || !replayer.unasked().empty(); }); };
    shared.wave = static_cast<long>(protocol::kMaxLiveWave) + 1;
    shared.status = protocol::LiveStatus::Paused;
    shared.sender->add("");
    ASSERT_TRUE(askedAll());
    EXPECT_EQ(replayer.unasked(), std::vector<std::string>{});
    replayer.add({"live status playing", "live wave refused", "live wave"});
    shared.status = protocol::LiveStatus::Playing;
    shared.sender->add("");
    ASSERT_TRUE(waitUntil([&] { return replayer.leftNow() == std::vector<std::string>{"live wave refused", "live wave"}; }));
    shared.wave = fixtures()["waveAtMiddle"].get<long>();
    shared.sender->add("");
    ASSERT_TRUE(waitUntil([&] { return replayer.leftNow() == std::vector<std::string>{"live wave refused"}; }));
    EXPECT_EQ(replayer.unasked(), std::vector<std::string>{});
    EXPECT_EQ(shared.sender->report().stopped, "");

    const std::string id = nlohmann::json::parse(exchange("live start")["answer"]["body"].get<std::string>())["game"];
    Replayer told({"live stream with the wave"});
    fake_http::Server server([&](const fake_http::Request& r) { return told.answer(r); });
    std::mutex mutex;
    long lines = 0, reads = 0;
    std::vector<protocol::LiveStatus> statuses;
    online_client::LiveStreamHandler handler;
    handler.line = [&](long, const std::string&) {
        std::lock_guard lock(mutex);
        ++lines;
    };
    handler.reads = [&](long r) {
        std::lock_guard lock(mutex);
        reads = r;
    };
    handler.status = [&](protocol::LiveStatus s) {
        std::lock_guard lock(mutex);
        statuses.push_back(s);
    };
    handler.end = [](const online_client::LiveEnd&) {};
    handler.trouble = [](const std::string&, bool) {};
    online_client::LiveStream stream({server.url(), id}, handler, {});
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return reads != 0;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(lines, fixtures()["middle"].get<long>());
    EXPECT_EQ(statuses, std::vector<protocol::LiveStatus>{protocol::LiveStatus::Playing});
    EXPECT_EQ(reads, fixtures()["readsAtMiddle"].get<long>()) << "the reads after the wave are heard";
}

// tenlanes --watch: the stream of a game in play, lost after the reads and
// taken up again from its last line, gives every line once, the reads and
// the end; a game the server does not know is said to be none.
TEST(RecordedExchanges, TheWatchedGameComesWholeAcrossAConnectionLost) {
    const nlohmann::json& f = fixtures();
    const std::vector<std::string> lines = linesOf(f["shared"].get<std::string>());
    const std::string id = nlohmann::json::parse(exchange("live start")["answer"]["body"].get<std::string>())["game"];
    Replayer replayer({"live stream", "live stream again"});
    fake_http::Server server([&](const fake_http::Request& r) { return replayer.answer(r); });
    std::mutex mutex;
    std::vector<std::string> got;
    std::vector<long> readsGot;
    std::string end;
    online_client::LiveStreamHandler handler;
    handler.line = [&](long number, const std::string& text) {
        std::lock_guard lock(mutex);
        got.push_back(std::to_string(number) + " " + text);
    };
    handler.reads = [&](long reads) {
        std::lock_guard lock(mutex);
        readsGot.push_back(reads);
    };
    handler.end = [&](const online_client::LiveEnd& e) {
        std::lock_guard lock(mutex);
        end = e.gamePath;
    };
    handler.trouble = [](const std::string&, bool) {};
    online_client::LiveStreamSettings settings;
    settings.firstPause = 1ms;
    online_client::LiveStream stream({server.url(), id}, handler, settings);
    ASSERT_TRUE(waitUntil([&] { return stream.over(); }));
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < lines.size(); ++i) expected.push_back(std::to_string(i + 1) + " " + lines[i]);
    std::lock_guard lock(mutex);
    EXPECT_EQ(replayer.unasked(), std::vector<std::string>{});
    EXPECT_EQ(got, expected);
    EXPECT_EQ(readsGot, std::vector<long>{f["readsAtMiddle"].get<long>()});
    EXPECT_EQ(end, "/games/2");

    // The same through what tenlanes --watch plays: the seed before the
    // screen opens, every line read as a recording's (a bad one is a
    // problem), the server's word at the end.
    Replayer again({"live stream", "live stream again"});
    fake_http::Server watched([&](const fake_http::Request& r) { return again.answer(r); });
    {
        online_client::LiveWatch watch({watched.url(), id});
        EXPECT_EQ(watch.awaitSeed(60s), std::optional<std::uint32_t>(77));
        // The run plays to the end line before it asks for the server's word.
        ASSERT_TRUE(waitUntil([&] { return watch.end().has_value(); }));
        const std::optional<online_client::LiveEnd> over = watch.awaitEnd(60s);
        ASSERT_TRUE(over.has_value());
        EXPECT_EQ(over->gamePath, "/games/2");
        EXPECT_EQ(watch.problem(), "");
        EXPECT_EQ(again.unasked(), std::vector<std::string>{});
    }

    Replayer none({"live stream of no game"});
    fake_http::Server nowhere([&](const fake_http::Request& r) { return none.answer(r); });
    online_client::LiveStream unknown({nowhere.url(), "0000000000000000"}, handler, settings);
    ASSERT_TRUE(waitUntil([&] { return unknown.over(); }));
    EXPECT_EQ(none.unasked(), std::vector<std::string>{});
    EXPECT_TRUE(unknown.unknownGame());
}

}  // namespace recorded_exchanges
