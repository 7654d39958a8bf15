// Buying a unit and placing it: the price, the "Not Enough Resources!"
// message, the cells that can take a unit, the slot it goes into, cancelling,
// and the paused game of placement mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/key_codes.h"
#include "test_support.h"

namespace {

namespace key = platform::key;

using platform::headless::readClock;

// Adds up the alive flags themselves, which gives a count because a flag is 0 or 1. A new game
// gives 10, the baseline of the tests below.
int standingTowers() {
    int n = 0;
    for (const Tower& t : game.towers) n += t.alive;
    return n;
}

// The stocks in each case are the unit's exact price, so the comparison with the price must accept
// equality and both stocks must end at 0.
TEST(Purchase, StocksEqualToThePriceBuyTheUnitAndLeaveNothing) {
    struct Case {
        UnitType type;
        int gold, wood;
    };
    for (Case c : {Case{kWoodField, 200, 100}, Case{kMineDeposit, 100, 200}, Case{kArrowTower, 20, 80},
                   Case{kMagicWizard, 420, 420}}) {
        SCOPED_TRACE(game.unitNames[c.type]);
        test::startGame();
        game.selectedType = c.type;
        // The stocks are set after startGame because a new game begins with 700 of both.
        game.gold = c.gold;
        game.wood = c.wood;
        game.cursorRow = 3;
        game.cursorCol = 30;
        // The first key buys the selected unit and enters placement mode; the second puts it on
        // the cursor's cell, all within one tick.
        test::keysOnePerRead({key::Build, key::Build});
        test::tick();
        EXPECT_EQ(game.gold, 0);
        EXPECT_EQ(game.wood, 0);
        // The starting towers hold slots 190 to 199, so 189 is the highest free slot.
        const Tower& placed = game.towers[189];
        EXPECT_EQ(placed.alive, 1);
        EXPECT_EQ(placed.name, game.unitNames[c.type]);
        EXPECT_EQ(placed.row, 3);
        EXPECT_EQ(placed.col, 30);
    }
}

TEST(Purchase, TooLittleGoldOrWoodShowsTheMessageAndPaysNothing) {
    // An arrow tower costs 20 gold and 80 wood, so its two cases are each one short in a single
    // stock; having enough of the other must not be sufficient.
    struct Case {
        UnitType type;
        int gold, wood;
    };
    // The producers' prices are mirror images: a mix-up of the two stocks buys one.
    for (Case c : {Case{kArrowTower, 20, 79}, Case{kArrowTower, 19, 80}, Case{kWoodField, 100, 200},
                   Case{kMineDeposit, 200, 100}}) {
        SCOPED_TRACE(std::string(game.unitNames[c.type]) + " with " + std::to_string(c.gold) + " gold, " +
                     std::to_string(c.wood) + " wood");
        test::startGame();
        game.selectedType = c.type;
        game.gold = c.gold;
        game.wood = c.wood;
        game.cursorRow = 3;
        game.cursorCol = 30;
        std::vector<std::string> text, colours;  // rows 7..11, columns 15..39, while the message waits
        // Frames drawn while reads do not block are skipped, which leaves the one shown while the
        // message waits for a key. Rows are appended for each such frame, so comparing with
        // exactly five rows also shows that the message was drawn once.
        platform::headless::setFrameHook([&] {
            if (platform::headless::noDelay()) return;
            for (int row = 7; row <= 11; ++row) {
                text.push_back(test::screenText(row, 15, 25));
                colours.push_back(platform::headless::rowAttributes(row).substr(15, 25));
            }
        });
        test::keysOnePerRead({key::Build, key::Build});  // the second key only ends the wait
        test::tick();

        const std::string border(25, '#'), green(25, '4');
        const std::vector<std::string> box = {border, "#" + std::string(23, ' ') + "#",
                                              "# Not Enough Resources! #", "#" + std::string(23, ' ') + "#",
                                              border};
        EXPECT_EQ(text, box);
        // Each digit is the colour pair of one column, and pair 4 is green. In the middle row the
        // 21 zeros are the letters of the message, with the border and one blank in green on
        // either side: 2 + 21 + 2 = 25.
        EXPECT_EQ(colours, (std::vector<std::string>{green, green, "44" + std::string(21, '0') + "44", green, green}));
        EXPECT_EQ(game.gold, c.gold);
        EXPECT_EQ(game.wood, c.wood);
        EXPECT_EQ(standingTowers(), 10);
        // Read 1 takes the refused purchase and read 2 ends the message; placement mode would have
        // needed a third.
        EXPECT_EQ(readClock(), 2) << "no placement mode after a refused purchase";
        EXPECT_NE(test::screenText(9, 17, 21), "Not Enough Resources!") << "the tick's redraw removes it";
    }
}

TEST(Placement, KeyOnACellThatCannotTakeAUnitDoesNothing) {
    struct Case {
        const char* what;
        int row, col;
    };
    const Case cases[] = {
        {"top border", 0, 5},   {"divider", 2, 20},      {"margin star", 1, 0},    {"margin blank", 1, 1},
        {"margin wall", 1, 2},  {"gate", 19, 39},        {"bottom border", 20, 5}, {"standing tower", 1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::startGame();
        game.cursorRow = c.row;
        game.cursorCol = c.col;
        // The second key tries the cell and the third cancels. Had the cell taken the unit,
        // placement would have ended at read 2 and the cancel would not have been read in this
        // tick.
        test::keysOnePerRead({key::Build, key::Build, key::Cancel});
        test::tick();
        EXPECT_EQ(readClock(), 3) << "placement mode should go on to the cancel";
        EXPECT_EQ(standingTowers(), 10);
        // The cancel has given the price back, so the stocks are whole again.
        EXPECT_EQ(game.gold, 700);
        EXPECT_EQ(game.wood, 700);
    }
}

TEST(Placement, UnitGoesOnAFallenTowersCellOrUnderAnEnemy) {
    test::startGame();
    Tower& fallen = game.towers[199];  // the starting tower of lane 1, at column 11
    // A fallen tower keeps its row and column in the record; with alive at 0 they must no longer
    // block the cell.
    fallen.hp = 0;
    fallen.alive = 0;
    game.cursorRow = 1;
    game.cursorCol = 11;
    test::keysOnePerRead({key::Build, key::Build});
    test::tick();
    // The unit lands in the fallen tower's own slot because 199 is then the highest free one, not
    // because the cell is the same. The selection of a new game is type 0, the Wood Field.
    EXPECT_EQ(fallen.alive, 1);
    EXPECT_EQ(fallen.name, "Wood Field");

    // An enemy on the cell does not block it. Slot 199 is taken again by now, so this unit goes
    // into 189.
    test::putEnemy(0, 3, 20);
    game.cursorRow = 3;
    game.cursorCol = 20;
    test::keysOnePerRead({key::Build, key::Build});
    test::tick();
    EXPECT_EQ(game.towers[189].alive, 1);
    EXPECT_EQ(game.towers[189].row, 3);
    EXPECT_EQ(game.towers[189].col, 20);
}

TEST(Placement, UnitTakesTheHighestFreeSlot) {
    test::startGame();
    game.gold = game.wood = 5000;
    // Each call plays a whole tick, in which the unit is bought and placed.
    auto placeAt = [](int row, int col) {
        game.cursorRow = row;
        game.cursorCol = col;
        test::keysOnePerRead({key::Build, key::Build});
        test::tick();
    };
    placeAt(3, 20);
    EXPECT_EQ(game.towers[189].alive, 1) << "the slot right below the starting towers'";

    game.towers[199].hp = 0;
    game.towers[199].alive = 0;
    placeAt(5, 20);
    EXPECT_EQ(game.towers[199].alive, 1) << "a fallen tower's slot is taken again first";
    EXPECT_EQ(game.towers[199].row, 5);

    // Slots 189 to 199 all stand now, so the search must go down to 188.
    placeAt(7, 20);
    EXPECT_EQ(game.towers[188].alive, 1);
    EXPECT_EQ(game.towers[188].row, 7);
}

TEST(Placement, WithEveryTowerSlotStandingTheKeyIsRefusedAndNothingReplaced) {
    test::startGame();
    int slot = 0;
    // Columns 12 to 38 lie between the starting towers and the gate, 27 cells to a lane. Slots 0
    // to 188 fill the seven lanes of rows 3 to 15, and slot 189 goes to row 17, column 12. Lane 1
    // is left open for the attempt below.
    for (int row = 3; row <= 19 && slot < 190; row += 2)
        for (int col = 12; col <= 38 && slot < 190; ++col) test::putTower(slot++, kArrowTower, row, col);
    ASSERT_EQ(standingTowers(), 200);
    struct Place {
        int row, col;
        std::string name;
    };
    // A replaced tower would leave the count at 200, so the place and name of each slot are copied
    // first and compared afterwards.
    std::vector<Place> before;
    for (const Tower& t : game.towers) before.push_back({t.row, t.col, t.name});

    game.cursorRow = 1;
    game.cursorCol = 5;  // a free lane cell
    test::keysOnePerRead({key::Build, key::Build, key::Cancel});
    test::tick();

    EXPECT_EQ(readClock(), 3) << "placement mode should go on to the cancel";
    EXPECT_EQ(game.gold, 700);
    EXPECT_EQ(game.wood, 700);
    ASSERT_EQ(standingTowers(), 200);
    for (int i = 0; i < kTowerSlots; ++i) {
        EXPECT_EQ(game.towers[i].row, before[i].row) << i;
        EXPECT_EQ(game.towers[i].col, before[i].col) << i;
        EXPECT_EQ(game.towers[i].name, before[i].name) << i;
    }
}

TEST(Placement, CancelKeysRefundThePriceAndKeepTheCursor) {
    // Code 8 quits in selection mode, so here it must be used up by the cancel and not reach the
    // quit request.
    for (int cancel : {8, 9}) {
        SCOPED_TRACE("key " + std::to_string(cancel));
        test::startGame();
        game.selectedType = kCatapult;
        game.cursorRow = 3;
        game.cursorCol = 20;
        // The step to the right comes before the cancel, so column 21 at the end shows that the
        // cursor stays where it was moved and does not return to 20.
        test::keysOnePerRead({key::Build, key::Right, cancel});
        test::tick();
        EXPECT_EQ(game.gold, 700);
        EXPECT_EQ(game.wood, 700);
        EXPECT_EQ(standingTowers(), 10);
        EXPECT_EQ(game.quitRequested, 0) << "8 only cancels in placement mode";
        EXPECT_EQ(game.cursorRow, 3);
        EXPECT_EQ(game.cursorCol, 21);
    }
}

// Codes 0, 2, 4 and 6 move up, left, down and right, within rows 0 to 20 and columns 0 to 39. The
// cursor may stand on cells that take no unit, such as the divider of row 4.
TEST(Placement, CursorMovesOverTheWholeBattlefieldAndStopsAtItsEdges) {
    struct Case {
        int row, col, key, toRow, toCol;
    };
    const Case cases[] = {
        {5, 5, 0, 4, 5},   {5, 5, 4, 6, 5},   {5, 5, 2, 5, 4},  {5, 5, 6, 5, 6},
        {0, 7, 0, 0, 7},   {20, 7, 4, 20, 7}, {7, 0, 2, 7, 0},  {7, 39, 6, 7, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
        test::startGame();
        game.cursorRow = c.row;
        game.cursorCol = c.col;
        test::keysOnePerRead({key::Build, c.key, key::Cancel});
        test::tick();
        EXPECT_EQ(game.cursorRow, c.toRow);
        EXPECT_EQ(game.cursorCol, c.toCol);
    }
}

TEST(Placement, OnlyTheFirstWaitingKeyOfAPassIsActedOn) {
    test::startGame();
    game.cursorRow = 3;
    game.cursorCol = 20;
    platform::headless::pushKey(key::Build);
    platform::headless::pushKey(key::Right);
    platform::headless::pushKey(key::Build);  // flushed by the first pass
    // The cancel comes just before the second pass's read (read 3).
    platform::headless::setScript(std::vector<platform::headless::KeyEvent>{{3, 9}});
    // Read 1 buys, read 2 moves right and drops the Build key behind it, and read 3 cancels. If
    // that key survived, the unit would stand at column 21, making 11 towers, and its price would
    // stay paid.
    test::tick();
    EXPECT_EQ(game.cursorCol, 21);
    EXPECT_EQ(standingTowers(), 10);
    EXPECT_EQ(game.gold, 700);
}

TEST(Placement, QuickSecondBuildKeyPlacesAtOnce) {
    test::startGame();
    game.cursorRow = 3;
    game.cursorCol = 20;
    // Both keys wait before the tick begins. The purchase must leave the second one for the first
    // read of placement mode; keys are dropped only behind the one that a placement pass takes.
    platform::headless::pushKey(key::Build);
    platform::headless::pushKey(key::Build);
    test::tick();
    EXPECT_EQ(readClock(), 2);
    EXPECT_EQ(game.towers[189].alive, 1);
    EXPECT_EQ(game.towers[189].row, 3);
    EXPECT_EQ(game.towers[189].col, 20);
}

TEST(Placement, GameStandsStillWhileAUnitIsPlaced) {
    test::startGame();
    game.effectGrid[5][20] = 3;
    Enemy& e = test::putEnemy(0, 5, 20, 500);
    std::vector<int> keys = {13};
    // In selection mode code 10 would shorten the delay, so the unchanged 70 at the end shows that
    // placement mode ignores it. With the purchase and the cancel this makes 1 + 40 + 1 = 42
    // reads.
    keys.insert(keys.end(), 40, 10);  // forty passes; 10 means nothing here
    keys.push_back(9);
    test::keysOnePerRead(keys);
    test::tick();

    // Only the tick's own steps after the placement have run: one countdown
    // step, one act of every tower, one effect pass.
    EXPECT_EQ(readClock(), 42);
    // If the passes ran the wave step too, the countdown would be far below 299, and the effect
    // code would have dropped by more than the single step from 3 to 2.
    EXPECT_EQ(game.waveCountdown, 299);
    EXPECT_EQ(game.towers[199].reloadCounter, 1);
    EXPECT_EQ(game.effectGrid[5][20], 2);
    EXPECT_EQ(e.hp, 500 - 29);
    EXPECT_EQ(game.delayMs, 70);
}

}  // namespace
