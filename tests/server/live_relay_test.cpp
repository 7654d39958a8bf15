// The relay of live games without a network: a store of lines in memory, the
// fetches run at once, the spectators woken into a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "server/live_relay.h"

namespace {

using server::LiveNews;
using server::LiveRelay;

struct Fixture {
    std::map<std::string, LiveNews> store;  // a game's lines from 1, reads and end
    int fetches = 0;
    std::vector<bool> wakes;                // drop or not, as they came
    LiveRelay relay{[this](const std::string& id, std::int64_t after) -> std::optional<LiveNews> {
                        ++fetches;
                        const auto it = store.find(id);
                        if (it == store.end()) return std::nullopt;
                        LiveNews news = it->second;
                        news.from = after + 1;
                        news.lines.erase(news.lines.begin(), news.lines.begin() + after);
                        return news;
                    },
                    [](std::function<void()> call) { call(); }, server::RelayLimits{}};

    // Lines to the store, and their news to the relay.
    LiveNews add(const std::string& id, std::vector<std::string> lines, std::int64_t reads) {
        LiveNews& game = store[id];
        LiveNews news{id, game.total + 1, lines, game.total + static_cast<std::int64_t>(lines.size()), reads, {}, {}};
        game.lines.insert(game.lines.end(), lines.begin(), lines.end());
        game.total = news.total;
        game.reads = reads;
        return news;
    }
    std::shared_ptr<LiveRelay::Spectator> join(const std::string& id, std::int64_t after = 0) {
        auto [joined, spectator] = relay.join(id, after, [this](bool drop) { wakes.push_back(drop); });
        EXPECT_EQ(joined, LiveRelay::Joined::Watching);
        return spectator;
    }
    // A second between one take and the next: the reads are never held back.
    LiveRelay::Clock::time_point clock = LiveRelay::Clock::now() + std::chrono::hours(1);
    std::string take(LiveRelay::Spectator& s, LiveRelay::Next* next = nullptr, std::size_t budget = 1 << 20) {
        std::string out;
        clock += std::chrono::seconds(1);
        const LiveRelay::Next n = relay.take(s, out, budget, clock);
        if (next) *next = n;
        return out;
    }
};

TEST(LiveRelay, LinesThenReadsThenTheEndEachOnce) {
    Fixture f;
    f.add("g", {"# header", "seed 4"}, 0);
    auto s = f.join("g", 1);
    EXPECT_EQ(f.take(*s), "id: 2\ndata: seed 4\n\n");
    f.relay.advance(f.add("g", {"", "5 6"}, 40));
    EXPECT_EQ(f.wakes, std::vector<bool>{false});
    // A small budget: the reads wait for the lines they came with.
    LiveRelay::Next next;
    EXPECT_EQ(f.take(*s, &next, 1), "id: 3\ndata: \n\n");
    EXPECT_EQ(f.take(*s, &next, 1), "id: 4\ndata: 5 6\n\nevent: reads\ndata: 40\n\n");
    EXPECT_EQ(f.take(*s), "");
    LiveNews end = f.add("g", {"end 9 quit"}, 40);
    end.end = "{\"abandoned\":true}";
    f.relay.advance(end);
    EXPECT_EQ(f.take(*s, &next), "id: 5\ndata: end 9 quit\n\nevent: end\ndata: {\"abandoned\":true}\n\n");
    EXPECT_TRUE(next.close);
    f.relay.leave(s);
    EXPECT_EQ(f.relay.spectators(), 0u);
}

TEST(LiveRelay, NewsAfterAGapIsFetchedWhole) {
    Fixture f;
    f.add("g", {"seed 1"}, 0);
    auto s = f.join("g");
    EXPECT_EQ(f.take(*s), "id: 1\ndata: seed 1\n\n");
    const int fetches = f.fetches;
    // The news of lines 2-3 is lost (another process said it, say); that of 4 comes.
    f.add("g", {"1 6", "2 6"}, 20);
    f.relay.advance(f.add("g", {"3 6"}, 30));
    EXPECT_EQ(f.fetches, fetches + 1);
    EXPECT_EQ(f.take(*s), "id: 2\ndata: 1 6\n\nid: 3\ndata: 2 6\n\nid: 4\ndata: 3 6\n\nevent: reads\ndata: 30\n\n");
    // Heard from another process: lines already held, reads that are not.
    f.relay.heard("g 4 35");
    EXPECT_EQ(f.fetches, fetches + 1);
    EXPECT_EQ(f.take(*s), "event: reads\ndata: 35\n\n");
    f.relay.heard("g 4 35 extra words");  // not news
    f.relay.heard("g 4");
    EXPECT_EQ(f.take(*s), "");
    f.relay.leave(s);
}

TEST(LiveRelay, ASpectatorThatFallsBehindIsDroppedAndNoOtherIs) {
    Fixture f;
    // A late joiner finds a megabyte and a half at once: that is not behind.
    std::vector<std::string> start(6000, std::string(249, '#'));
    start.front() = "seed 3";
    f.add("g", start, 0);
    auto slow = f.join("g");
    auto quick = f.join("g");
    std::string got = f.take(*quick);
    for (int i = 0; i < 50; ++i) {
        f.relay.advance(f.add("g", std::vector<std::string>(100, std::string(249, '#')), i));
        got += f.take(*quick);
    }
    ASSERT_FALSE(f.wakes.empty());
    EXPECT_TRUE(f.wakes.back() == false);
    LiveRelay::Next next;
    EXPECT_EQ(f.take(*slow, &next), "");
    EXPECT_TRUE(next.close);
    EXPECT_NE(got.find("id: 11000\n"), std::string::npos);
    // One drop, for the slow one alone.
    EXPECT_EQ(std::count(f.wakes.begin(), f.wakes.end(), true), 1);
    f.relay.leave(slow);
    f.relay.leave(quick);
}

TEST(LiveRelay, UnknownGamesAndFullRelays) {
    Fixture f;
    EXPECT_EQ(f.relay.join("none", 0, [](bool) {}).first, LiveRelay::Joined::NoSuchGame);
    LiveRelay small{[](const std::string&, std::int64_t) { return std::optional<LiveNews>(LiveNews{}); },
                    [](std::function<void()> call) { call(); }, server::RelayLimits{1, 2}};
    auto a = small.join("a", 0, [](bool) {});
    EXPECT_EQ(a.first, LiveRelay::Joined::Watching);
    EXPECT_EQ(small.join("b", 0, [](bool) {}).first, LiveRelay::Joined::Full);  // one game at most
    auto b = small.join("a", 0, [](bool) {});
    EXPECT_EQ(b.first, LiveRelay::Joined::Watching);
    EXPECT_EQ(small.join("a", 0, [](bool) {}).first, LiveRelay::Joined::Full);  // two spectators at most
    small.leave(a.second);
    small.leave(b.second);
    EXPECT_EQ(small.join("b", 0, [](bool) {}).first, LiveRelay::Joined::Watching);
}

}  // namespace

// What the player does goes after the lines sent with it, once for each
// change, to every spectator, and to one who comes later from the fetch.
TEST(LiveRelay, WhatThePlayerDoesFollowsItsLinesOncePerChange) {
    Fixture f;
    f.add("g", {"seed 4"}, 0);
    auto s = f.join("g");
    EXPECT_EQ(f.take(*s), "id: 1\ndata: seed 4\n\n");
    LiveNews paused = f.add("g", {"3 7"}, 3);
    paused.status = "paused";
    f.relay.advance(paused);
    EXPECT_EQ(f.take(*s), "id: 2\ndata: 3 7\n\nevent: status\ndata: paused\n\nevent: reads\ndata: 3\n\n");
    LiveNews again = f.add("g", {}, 3);
    again.status = "paused";
    f.relay.advance(again);
    EXPECT_EQ(f.take(*s), "");
    LiveNews help = f.add("g", {}, 3);
    help.status = "help";
    f.relay.advance(help);
    EXPECT_EQ(f.take(*s), "event: status\ndata: help\n\n");
    // Nobody watches: the game is let go, and a spectator who comes then
    // has the status from the fetch.
    f.relay.leave(s);
    f.store["g"].status = "help";
    auto later = f.join("g", 2);
    EXPECT_EQ(f.take(*later), "event: status\ndata: help\n\nevent: reads\ndata: 3\n\n");
}

// The wave the player says it is on goes after the lines and the status
// sent with it, once for each change (down as well: a lost game begins
// again at wave 1), and to one who comes later from the fetch.
TEST(LiveRelay, TheWaveSaidFollowsItsLinesOncePerChange) {
    Fixture f;
    f.add("g", {"seed 4"}, 0);
    auto s = f.join("g");
    EXPECT_EQ(f.take(*s), "id: 1\ndata: seed 4\n\n");
    struct Step {
        std::int64_t wave;
        const char* status;
        const char* sent;
    };
    const Step steps[] = {
        {1, "", "event: wave\ndata: 1\n\n"},
        {1, "", ""},
        {3, "paused", "event: status\ndata: paused\n\nevent: wave\ndata: 3\n\n"},
        {0, "", ""},  // nothing said: the wave stands
        {1, "", "event: wave\ndata: 1\n\n"},
    };
    for (const Step& step : steps) {
        LiveNews news = f.add("g", {}, 0);
        news.wave = step.wave;
        news.status = step.status;
        f.relay.advance(news);
        EXPECT_EQ(f.take(*s), step.sent) << "wave " << step.wave;
    }
    LiveNews lines = f.add("g", {"5 6"}, 9);
    lines.wave = 2;
    f.relay.advance(lines);
    EXPECT_EQ(f.take(*s), "id: 2\ndata: 5 6\n\nevent: wave\ndata: 2\n\nevent: reads\ndata: 9\n\n");
    f.relay.leave(s);
    f.store["g"].wave = 2;
    auto later = f.join("g", 2);
    EXPECT_EQ(f.take(*later), "event: wave\ndata: 2\n\nevent: reads\ndata: 9\n\n");
    f.relay.leave(later);
}

// Another process's news carries what its player said: applied when the
// lines are held here, fetched when they are not; news that is not the
// form's is nobody's.
TEST(LiveRelay, AnotherProcesssNewsCarriesTheStatusAndTheWave) {
    Fixture f;
    f.add("g", {"seed 4", "1 6"}, 5);
    auto s = f.join("g");
    EXPECT_EQ(f.take(*s), "id: 1\ndata: seed 4\n\nid: 2\ndata: 1 6\n\nevent: reads\ndata: 5\n\n");
    const int fetches = f.fetches;
    const struct {
        const char* payload;
        const char* sent;
    } cases[] = {
        {"g 2 5 4 paused", "event: status\ndata: paused\n\nevent: wave\ndata: 4\n\n"},
        {"g 2 6 4 paused", "event: reads\ndata: 6\n\n"},
        {"g 2 6 5 -", "event: wave\ndata: 5\n\n"},
        {"g 2 6 0 help", "event: status\ndata: help\n\n"},
        {"g 2 7 6 dancing", ""},   // a word no player says
        {"g 2 7 x help", ""},      // a wave that is no number
        {"g 2 7 2000000 help", ""},  // past any wave
        {"g 2 7 6", ""},
        {"g 2 7 6 help more", ""},
        {"g 2 7 6 help end more", ""},
    };
    for (const auto& c : cases) {
        f.relay.heard(c.payload);
        EXPECT_EQ(f.take(*s), c.sent) << c.payload;
    }
    EXPECT_EQ(f.fetches, fetches);
    // Lines not held here yet: fetched, with what the store says beside them.
    f.add("g", {"2 6"}, 8);
    f.store["g"].wave = 7;
    f.store["g"].status = "playing";
    f.relay.heard("g 3 8 7 playing");
    EXPECT_EQ(f.fetches, fetches + 1);
    EXPECT_EQ(f.take(*s), "id: 3\ndata: 2 6\n\nevent: status\ndata: playing\n\nevent: wave\ndata: 7\n\nevent: reads\ndata: 8\n\n");
    f.relay.leave(s);
}
