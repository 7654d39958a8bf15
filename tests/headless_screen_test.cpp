// The headless screen and its key input keep the rules of a curses screen.
#include <gtest/gtest.h>

#include <random>
#include <string>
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

TEST(HeadlessScreen, CellsSideBySideAreCutAtTheEdgesAndNeverRunOn) {
    struct Case {
        int row, col;
        const char* text;
        int screenRow, screenCol;
        const char* shown;  // what the screen row holds from screenCol on
    };
    const Case cases[] = {
        {3, 10, "abc", 3, 9, " abc "},
        {3, 78, "abcd", 3, 77, " ab"},   // cut at the last column
        {4, 0, "", 4, 0, "  "},
        {5, -2, "abcd", 5, 0, "cd "},    // cut at the first column
        {-1, 0, "abc", 0, 0, "   "},     // off the screen
        {25, 0, "abc", 24, 0, "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col) + " " + c.text);
        test::resetWorld();
        std::vector<Cell> cells;
        for (const char* p = c.text; *p; ++p) cells.push_back(cell(*p, colourPair(2) | kBold));
        putCells(c.row, c.col, cells);
        EXPECT_EQ(headless::rowText(c.screenRow).substr(c.screenCol, std::string(c.shown).size()), c.shown);
        EXPECT_EQ(headless::rowText(c.screenRow + 1 < kScreenRows ? c.screenRow + 1 : 0), std::string(80, ' '))
            << "nothing runs on to the next row";
    }
    test::resetWorld();
    putCells(3, 10, std::vector<Cell>{cell('a', colourPair(2) | kBold), cell('b')});
    EXPECT_EQ(headless::rowAttributes(3).substr(9, 4), "0c00");
}

TEST(HeadlessScreen, RowsPrintEveryCellByTheRuleWhateverItHolds) {
    // Any character (NUL included), any pair, bold or not, stray high bits:
    // a row prints each cell's character, a NUL as a blank, and the code
    // '0' + pair, or 'a' + pair in bold, as a char.
    std::mt19937 pick(5);
    for (int round = 0; round < 20; ++round) {
        test::resetWorld();
        for (int r = 0; r < kScreenRows; ++r) {
            std::vector<Cell> row;
            for (int c = 0; c < kScreenCols; ++c)
                row.push_back(static_cast<Cell>(pick()) & (round % 2 ? ~0u : 0x1ffffu));
            putCells(r, 0, row);
        }
        for (int r = 0; r < kScreenRows; ++r) {
            std::string text, codes;
            for (int c = 0; c < kScreenCols; ++c) {
                const headless::ScreenCell cell = headless::cellAt(r, c);
                text += cell.ch == '\0' ? ' ' : cell.ch;
                codes += static_cast<char>((cell.bold ? 'a' : '0') + cell.pair);
            }
            ASSERT_EQ(headless::rowText(r), text) << "row " << r;
            ASSERT_EQ(headless::rowAttributes(r), codes) << "row " << r;
        }
    }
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
