// The headless screen and its key input keep the rules of a curses screen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal.h"
#include "test_support.h"

namespace {

using namespace platform;

TEST(HeadlessScreen, TextRunsOnToTheNextRowAndStopsAtTheEnd) {
    test::resetWorld();
    putText(0, 77, "abcde");
    EXPECT_EQ(headless::rowText(0).substr(77), "abc");
    EXPECT_EQ(headless::rowText(1).substr(0, 3), "de ");
    putText(24, 78, "xyz");  // the last row: "z" has nowhere to go
    EXPECT_EQ(headless::rowText(24).substr(78), "xy");
    EXPECT_EQ(headless::rowText(0).substr(0, 3), "   ");
}

TEST(HeadlessScreen, CellsOutsideAreSkippedAndClearBlanksEverything) {
    test::resetWorld();
    for (auto [row, col] : {std::pair{-1, 0}, {0, -1}, {25, 0}, {0, 80}}) putCell(row, col, cell('Q'));
    putText(0, -1, "Q");
    for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(headless::rowText(r), std::string(80, ' '));

    putCell(3, 4, cell('Z', colourPair(6) | kBold));
    EXPECT_EQ(headless::rowAttributes(3)[4], 'g');
    clearScreen();
    EXPECT_EQ(headless::rowText(3), std::string(80, ' '));
    EXPECT_EQ(headless::rowAttributes(3), std::string(80, '0'));
}

TEST(HeadlessInput, WaitForKeyTakesOneKeyAndRestoresNoDelay) {
    test::resetWorld();
    setNoDelay(true);
    headless::pushKey(42);
    headless::pushKey(6);
    waitForKey();
    EXPECT_TRUE(headless::noDelay());
    headless::beginTick();
    EXPECT_EQ(readKey(), 6);  // only the first key was consumed
    headless::beginTick();
    EXPECT_EQ(readKey(), kNoKey);
}

TEST(HeadlessInput, AWaitingReadJumpsTheClockToTheNextScriptedKey) {
    test::resetWorld();
    headless::setScript({{7, 13}, {2, 5}});
    setNoDelay(true);
    headless::beginTick();
    EXPECT_EQ(readKey(), kNoKey);  // read 1
    EXPECT_EQ(headless::readClock(), 1);
    EXPECT_EQ(readKey(), 5);  // read 2
    setNoDelay(false);
    EXPECT_EQ(readKey(), 13);  // nothing waits: the clock jumps to read 7
    EXPECT_EQ(headless::readClock(), 7);
    EXPECT_THROW(readKey(), headless::InputExhausted);
    EXPECT_EQ(headless::readClock(), 7);
}

TEST(HeadlessInput, PlacementGivesUpAfterAMillionPassesInARowWithoutAKey) {
    const long kLimit = headless::kMaxIdlePlacementPasses;
    struct Case {
        const char* what;
        std::vector<headless::KeyEvent> script;
        long lastRead;  // the clock when the pass that finds no key gives up
    };
    const Case cases[] = {
        {"a key far ahead", {{kLimit * 3, 9}}, kLimit},
        {"a key just in time", {{kLimit + 1, 9}, {kLimit * 3, 9}}, 2 * kLimit + 1},
        {"a key restarts the count", {{kLimit / 2, 4}, {kLimit * 3, 9}}, kLimit / 2 + kLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::resetWorld();
        headless::setScript(c.script);
        setNoDelay(true);
        long read = 0;
        try {
            while (true) {  // placement passes: no tick begins
                readKey();
                ++read;
                ASSERT_LE(read, 3 * kLimit);
            }
        } catch (const headless::PlacementIdle&) {
        }
        EXPECT_EQ(read, c.lastRead);
        EXPECT_EQ(headless::readClock(), c.lastRead) << "the pass that gives up makes no read";
    }
}

}  // namespace
