// A recording that comes a line at a time, as a watched game's does: each
// line read after those before it, its keys, reads and end handed to the key
// feed's live recording, its check lines kept for the run loop.
#include "key_files/live_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Events = std::vector<std::pair<long, int>>;

Events eventsOf(const std::vector<platform::KeyEvent>& keys) {
    Events out;
    for (const auto& e : keys) out.emplace_back(e.read, e.code);
    return out;
}

// A game's lines in order, with blank lines that a stream of events skips
// (lines 2 and 6) and a line sent again after a reconnection.
TEST(LiveLines, ALineAtATime) {
    key_files::LiveLines live;
    const std::vector<std::pair<long, std::string>> lines{
        {1, "# Ten Lanes 1.0"}, {3, "seed 7"}, {4, "2 6"}, {4, "2 6"}, {5, "3 13"},
        {7, "check 1000 0123456789abcdef"}, {8, "1002 113"}, {9, "end 1002 quit"},
    };
    for (const auto& [number, text] : lines) {
        SCOPED_TRACE(number);
        EXPECT_EQ(live.line(number, text), "");
        EXPECT_EQ(live.seed().has_value(), number >= 3);
        EXPECT_EQ(live.endLineCame(), number == 9);
    }
    const platform::LiveRecording::News news = live.recording().take();
    EXPECT_EQ(eventsOf(news.keys), (Events{{2, 6}, {3, 13}, {1002, 113}}));
    EXPECT_EQ(news.reads, 1002);
    EXPECT_EQ(news.lastRead, 1002);
    EXPECT_TRUE(news.over);
    EXPECT_TRUE(live.isOver());
    EXPECT_TRUE(live.checks().empty());  // until the run loop takes them
    live.takeChecks(999);
    ASSERT_EQ(live.checks().size(), 1u);
    EXPECT_EQ(live.checks()[0].tick, 1000);
}

// A line no recording may have there breaks the game off before it, in the
// reader's own words; a line of several lines, or one that would take the
// game past what a server holds of it, too. Nothing after it is taken.
TEST(LiveLines, ABadLineBreaksTheGameOff) {
    struct Case {
        const char* name;
        long number;
        std::string text;
        std::string why;
    };
    const std::vector<Case> cases{
        {"a second seed", 3, "seed 8", "line 3 of the game is not a recording's: a second seed line: \"seed 8\""},
        {"three numbers", 3, "6 7 8", "line 3 of the game is not a recording's: expected two numbers READ CODE: \"6 7 8\""},
        {"a key after the end's read", 3, "end 1 quit",
         "line 3 of the game is not a recording's: a key comes after the end, at read 5: \"end 1 quit\""},
        {"two lines in one", 3, "6 7\n8 9", "line 3 of the game holds a line end"},
        {"a number past what a game may hold", 3 + (8 << 20), "6 7",
         "line " + std::to_string(3 + (8 << 20)) + " of the game goes past 8 MiB, more than a live game may be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key_files::LiveLines live;
        ASSERT_EQ(live.line(1, "seed 7"), "");
        ASSERT_EQ(live.line(2, "5 6"), "");
        EXPECT_EQ(live.line(c.number, c.text), c.why);
        EXPECT_TRUE(live.isOver());
        EXPECT_FALSE(live.endLineCame());  // broken off, not ended
        EXPECT_EQ(live.line(c.number + 1, "9 9"), "");  // passed by
        const platform::LiveRecording::News news = live.recording().take();
        EXPECT_EQ(eventsOf(news.keys), (Events{{5, 6}}));
        EXPECT_TRUE(news.over);
        EXPECT_EQ(news.lastRead, -1);
    }
}

// The run loop takes the check lines between ticks: one whose tick is past
// is passed by, since its tick's record is gone. A check line has come for
// a tick when one for it or a later tick has, or when nothing more comes.
TEST(LiveLines, CheckLinesForTheRunLoop) {
    key_files::LiveLines live;
    ASSERT_EQ(live.line(1, "seed 7"), "");
    ASSERT_EQ(live.line(2, "check 1000 0123456789abcdef"), "");
    EXPECT_TRUE(live.checkCameFor(1000));
    EXPECT_FALSE(live.checkCameFor(2000));
    ASSERT_EQ(live.line(3, "check 2000 0123456789abcdef"), "");
    live.takeChecks(1001);
    ASSERT_EQ(live.checks().size(), 1u);
    EXPECT_EQ(live.checks()[0].tick, 2000);
    EXPECT_TRUE(live.checkCameFor(2000));
    EXPECT_FALSE(live.checkCameFor(3000));
    live.over();
    EXPECT_TRUE(live.checkCameFor(3000));
}

}  // namespace
