// Watching a game as it is played: the stream of server-sent events read as
// a browser reads one, and the reader's thread against a fake server that
// drops its connections, refuses, or sends what no server should.
#include "online_client/watch_stream.h"

#include <gtest/gtest.h>

#include <mutex>

#include "fake_http_server.h"
#include "online_client/event_stream.h"
#include "online_client/live_address.h"

namespace {

using namespace std::chrono_literals;

std::string shown(const online_client::StreamEvent& e) {
    return e.type + "|" + e.data + "|" + e.id + (e.ownId ? "|own" : "");
}

// The events a stream holds, read whole and a byte at a time (which splits
// every CR LF and the byte order mark).
TEST(EventStream, ReadsWhatABrowserReads) {
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"an event", "data: a\n\n", {"message|a|"}},
        {"no space after the colon", "data:a\n\n", {"message|a|"}},
        {"one space taken, not two", "data:  two\n\n", {"message| two|"}},
        {"CR LF line ends", "data: a\r\n\r\ndata: b\r\n\r\n", {"message|a|", "message|b|"}},
        {"CR line ends", "data: a\r\rdata: b\r\r", {"message|a|", "message|b|"}},
        {"the ends mixed", "data: a\r\n\ndata: b\n\r", {"message|a|", "message|b|"}},
        {"data on several lines", "data: a\ndata:\ndata: b\n\n", {"message|a\n\nb|"}},
        {"comments", ": keep-alive\n:\ndata: x\n: more\n\n", {"message|x|"}},
        {"a field without a colon", "data\n\n", {"message||"}},
        {"a named event", "event: reads\ndata: 12\n\n", {"reads|12|"}},
        {"an id, kept for the events after it", "id: 5\ndata: L\n\ndata: M\n\n", {"message|L|5|own", "message|M|5"}},
        {"an empty id clears it", "id: 5\ndata: L\n\nid\ndata: M\n\n", {"message|L|5|own", "message|M||own"}},
        {"an id with a NUL is passed by", std::string("id: 5\ndata: L\n\nid: 6\0x\ndata: M\n\n", 32),
         {"message|L|5|own", "message|M|5"}},
        {"an event without data is none, and its name goes with it", "event: end\nid: 3\n\ndata: x\n\n",
         {"message|x|3"}},
        {"unknown fields", "colour: red\nretry: soon\ndata: y\n\n", {"message|y|"}},
        {"a byte order mark at the start", "\xEF\xBB\xBF" "data: bom\n\n", {"message|bom|"}},
        {"an event the stream ends in the middle of", "data: a\n\ndata: cut", {"message|a|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool byBytes : {false, true}) {
            online_client::EventStreamReader reader(100, 100);
            std::vector<std::string> got;
            const auto keep = [&](const online_client::StreamEvent& e) { got.push_back(shown(e)); };
            if (byBytes) {
                for (char ch : c.stream) ASSERT_TRUE(reader.read(std::string_view(&ch, 1), keep));
            } else {
                ASSERT_TRUE(reader.read(c.stream, keep));
            }
            EXPECT_EQ(got, c.events) << (byBytes ? "a byte at a time" : "whole");
        }
    }
}

TEST(EventStream, TakesTheRetryAndBoundsWhatComes) {
    online_client::EventStreamReader reader(20, 12);
    const auto none = [](const online_client::StreamEvent&) {};
    EXPECT_TRUE(reader.read("retry: 1500\nretry: 15x\n", none));
    EXPECT_EQ(reader.retryMs(), 1500);
    // A line no longer than its bound reads, a longer one (even unended) does not.
    EXPECT_TRUE(reader.read("data: 0123456789ab\n", none));
    online_client::EventStreamReader longLine(20, 100);
    EXPECT_FALSE(longLine.read("data: 0123456789abcdef", none));
    EXPECT_FALSE(longLine.read("\n\n", none)) << "nothing more is read";
    // Nor may an event's data pass its bound, over several lines.
    online_client::EventStreamReader longData(20, 12);
    EXPECT_FALSE(longData.read("data: 0123456\ndata: 789012\n", none));
    // A new connection reads again, and forgets what was half read.
    longData.newStream();
    std::vector<std::string> got;
    EXPECT_TRUE(longData.read("data: ok\n\n", [&](const online_client::StreamEvent& e) { got.push_back(e.data); }));
    EXPECT_EQ(got, std::vector<std::string>{"ok"});
}

TEST(LiveAddress, ReadsTheAddressOfAGamesPage) {
    struct Case {
        const char* url;
        const char* server;  // "" when refused
        const char* error;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/live/0123456789abcdef", "http://127.0.0.1:8080", ""},
        {"https://tenlanes.example.org/live/0123456789abcdef/", "https://tenlanes.example.org", ""},
        {"http://h/games/tl/live/fedcba9876543210", "http://h/games/tl", ""},
        {"http://h/live/0123456789ABCDEF", "", "the game's ID is not 16 hex digits"},
        {"http://h/live/0123", "", "the game's ID is not 16 hex digits"},
        {"http://h/games/7", "", "expected http://HOST:PORT/live/ID"},
        {"ftp://h/live/0123456789abcdef", "", "expected http://HOST:PORT/live/ID"},
        {"http://h/live/0123456789abcdef?x=1", "", "it has a query"},
        {"http://ann@h/live/0123456789abcdef", "", "it holds a user name"},
        {"not a url", "", "expected http://HOST:PORT/live/ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const online_client::LiveAddressRead read = online_client::liveGameAddress(c.url);
        EXPECT_EQ(read.address.server, c.server);
        EXPECT_EQ(read.address.game.size(), c.server[0] != '\0' ? 16u : 0u);
        EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
    }
}

// What a handler was handed, in order.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return calls;
    }
    online_client::LiveStreamHandler handler() {
        return {
            .line = [this](long k, const std::string& text) { add("line " + std::to_string(k) + " " + text); },
            .reads = [this](long r) { add("reads " + std::to_string(r)); },
            .status = [this](protocol::LiveStatus s) { add("status " + std::string(protocol::liveStatusWord(s))); },
            .connected = {},
            .end = [this](const online_client::LiveEnd& e) { add("end " + e.gamePath + e.refused + (e.abandoned ? "abandoned" : "")); },
            .trouble = [this](const std::string& why, bool lasting) { add((lasting ? "gave up: " : "again: ") + why); },
        };
    }
};

fake_http::Answer events(std::string body, bool holdAfter = false) {
    fake_http::Answer a;
    a.type = "text/event-stream";
    a.stream = true;
    a.body = std::move(body);
    a.holdAfter = holdAfter;
    return a;
}

online_client::LiveStreamSettings quick() {
    online_client::LiveStreamSettings s;
    s.firstPause = 1ms;
    s.longestPause = 20ms;
    return s;
}

bool waitOver(online_client::LiveStream& stream) {
    for (int i = 0; i < 6000 && !stream.over(); ++i) std::this_thread::sleep_for(10ms);
    return stream.over();
}

constexpr char kGame[] = "0123456789abcdef";

// A lost connection is made again from the line after the last handed
// over (Last-Event-ID); lines sent again are handed over once, and a line
// number that skips one stands for a blank line, whose event (with no data)
// a stream never dispatches.
TEST(LiveStream, ReconnectsFromTheLastLine) {
    int n = 0;
    fake_http::Server server([&](const fake_http::Request&) {
        switch (++n) {
            case 1: return events("id: 1\ndata: # head\n\nid: 2\ndata: seed 5\n\nevent: reads\ndata: 4\n\nid: 3\ndata: 5 3");
            case 2: return events("id: 2\ndata: seed 5\n\nid: 3\ndata: 5 32\n\nid: 5\ndata: 9 32\n\n");
            case 3: return fake_http::kind(fake_http::Answer::Kind::Garbage);
            default:
                return events(": keep-alive\nid: 4\ndata: end 9 quit\n\nevent: reads\ndata: 3\n\nevent: reads\ndata: 9\n\n"
                              "event: end\ndata: {\"game\":7,\"url\":\"/games/7\"}\n\nid: 5\ndata: after\n\n");
        }
    });
    Seen seen;
    online_client::LiveStream stream({server.url(), kGame}, seen.handler(), quick());
    ASSERT_TRUE(waitOver(stream));
    const std::vector<std::string> calls = seen.all();
    std::vector<std::string> handed;
    for (const std::string& c : calls)
        if (c.rfind("again: ", 0) != 0) handed.push_back(c);
    EXPECT_EQ(handed, (std::vector<std::string>{"line 1 # head", "line 2 seed 5", "reads 4", "line 3 5 32", "line 4 ",
                                                "line 5 9 32", "reads 9", "end /games/7"}));
    const std::vector<fake_http::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, std::string("/api/live/") + kGame);
    EXPECT_EQ(requests[0].header("accept"), "text/event-stream");
    EXPECT_EQ(requests[0].header("last-event-id"), "");
    EXPECT_EQ(requests[1].header("last-event-id"), "2");
    EXPECT_EQ(requests[2].header("last-event-id"), "5");
    EXPECT_EQ(requests[3].header("last-event-id"), "5");
    // Each lost connection was said, to be shown while it is made again.
    EXPECT_EQ(calls.size() - handed.size(), 3u);
}

// Answers that are the same when asked again end the reading; a line too
// long or not one line is a server's fault that asking again cannot mend.
TEST(LiveStream, GivesUpOnLastingTrouble) {
    struct Case {
        const char* what;
        fake_http::Answer answer;
        std::string said;
    };
    const Case cases[] = {
        {"no such game", fake_http::reply(404, "{\"status\":404,\"error\":\"no such game\"}"),
         "gave up: the server has no game 0123456789abcdef (404)"},
        {"a refusal", fake_http::reply(403, "{\"status\":403,\"error\":\"go away\"}"),
         "gave up: the server answered 403: go away"},
        {"a line too long", events("id: 1\ndata: " + std::string(2000, 'x') + "\n\n"),
         "gave up: the server sent a line longer than 1024 bytes"},
        {"a line of two", events("id: 1\ndata: a\ndata: b\n\n"), "gave up: the server sent a line 1 of several lines"},
        {"an end that is none", events("event: end\ndata: [1]\n\n"),
         "gave up: the server's end of the game is not one: \"[1]\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_http::Server server([&](const fake_http::Request&) { return c.answer; });
        Seen seen;
        online_client::LiveStream stream({server.url(), kGame}, seen.handler(), quick());
        ASSERT_TRUE(waitOver(stream));
        EXPECT_EQ(seen.all(), std::vector<std::string>{c.said});
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(stream.unknownGame(), c.said.ends_with("(404)"));
    }
}

// A game's lines are bounded all together, as a server bounds a live game.
TEST(LiveStream, BoundsTheWholeGame) {
    fake_http::Server server([](const fake_http::Request&) {
        std::string body;
        for (int k = 1; k <= 200; ++k) body += "id: " + std::to_string(k) + "\ndata: " + std::string(99, 'k') + "\n\n";
        return events(body);
    });
    Seen seen;
    online_client::LiveStreamSettings settings = quick();
    settings.maxGameBytes = 10000;
    online_client::LiveStream stream({server.url(), kGame}, seen.handler(), settings);
    ASSERT_TRUE(waitOver(stream));
    const std::vector<std::string> calls = seen.all();
    ASSERT_EQ(calls.size(), 101u);
    EXPECT_EQ(calls.back(), "gave up: the game is longer than 10000 bytes, more than a live game may be");
}

// Stopping ends the reading at once, even while the server holds the
// stream open, and nothing is handed over after.
TEST(LiveStream, StopsWhenAsked) {
    fake_http::Server server([](const fake_http::Request&) { return events("id: 1\ndata: # head\n\n", true); });
    Seen seen;
    {
        online_client::LiveStream stream({server.url(), kGame}, seen.handler(), quick());
        ASSERT_TRUE(server.waitForHolding(1));
        for (int i = 0; i < 6000 && seen.all().empty(); ++i) std::this_thread::sleep_for(10ms);
        stream.stop();
        EXPECT_TRUE(stream.over());
    }
    server.release();
    EXPECT_EQ(seen.all(), std::vector<std::string>{"line 1 # head"});
}

}  // namespace
