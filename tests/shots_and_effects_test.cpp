// Shots in flight and what their hits leave behind: the effect codes by
// tower, the flashes, and explosions that shrink over several ticks.
#include <gtest/gtest.h>

#include <string>

#include "enemies/effects.h"
#include "platform/headless/headless.h"
#include "platform/terminal.h"
#include "state/random.h"
#include "test_support.h"

namespace {

using platform::headless::cellAt;

TEST(Shots, FlyOneColumnPerTickUntilTheyMeetAnEnemy) {
    test::resetWorld();
    Tower& cannon = test::putTower(0, kCannonTower, 5, 10);
    Enemy& target = test::putEnemy(0, 5, 14, 20);
    test::putEnemy(1, 7, 12, 20);  // another lane: never in the way
    Shot& shot = test::putShot(cannon, 0, 5, 11);

    for (int col = 12; col <= 14; ++col) {
        moveShots(cannon);
        EXPECT_EQ(shot.col, col);
        EXPECT_EQ(shot.active, 1);
    }
    EXPECT_EQ(target.hp, 20);
    moveShots(cannon);  // tested at column 14 before it would move: a hit
    EXPECT_EQ(shot.active, 0);
    EXPECT_EQ(shot.col, 14);
    EXPECT_EQ(target.hp, 17);
    EXPECT_EQ(game.effectGrid[5][14], 1);
}

TEST(Shots, LeaveTheFieldPastTheGate) {
    test::resetWorld();
    Tower& arrow = test::putTower(0, kArrowTower, 5, 10);
    test::putShot(arrow, 0, 5, 38);
    test::putShot(arrow, 1, 5, 39);
    moveShots(arrow);
    EXPECT_EQ(arrow.shots[0].col, 39);
    EXPECT_EQ(arrow.shots[0].active, 1);
    EXPECT_EQ(arrow.shots[1].col, 40);
    EXPECT_EQ(arrow.shots[1].active, 0);
}

TEST(Shots, EnemyRightOfAReadyTowerIsHitInTheTickOfTheShot) {
    test::resetWorld();
    Tower& arrow = test::putTower(0, kArrowTower, 5, 10);
    arrow.reloadCounter = arrow.reloadTicks;
    Enemy& e = test::putEnemy(0, 5, 11, 20);
    towersAct();
    EXPECT_EQ(e.hp, 19);
    EXPECT_EQ(arrow.shots[0].active, 0);
    EXPECT_EQ(arrow.nextShot, 1);
    EXPECT_EQ(game.effectGrid[5][11], kImpactFlash);
}

TEST(Effects, HitDealsThePowerAndWritesTheCodeOfTheTowersName) {
    struct Case {
        UnitType type;
        int power;
        int code;  // 3 is the code the cell held before: nothing written
        Flag frozen;
    };
    const Case cases[] = {
        {kSlowGun, 2, 8, 1},     {kMagicWizard, 10, 5, 0},     {kCatapult, 7, 2, 0},  {kCannonTower, 3, 1, 0},
        {kArrowTower, 1, 9, 0},  {kAxeThrowingTroll, 5, 3, 0}, {kElfArcher, 4, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(game.unitNames[c.type]);
        test::resetWorld();
        Tower& tower = test::putTower(0, c.type, 7, 10);
        test::putEnemy(4, 7, 25, 2);
        Enemy& hit = test::putEnemy(2, 7, 25, 2);  // the lower slot of the two in the cell
        game.effectGrid[7][25] = 3;
        test::putShot(tower, 0, 7, 25);

        moveShots(tower);

        EXPECT_EQ(hit.hp, 2 - c.power);
        EXPECT_EQ(game.enemies[4].hp, 2);
        EXPECT_EQ(game.effectGrid[7][25], c.code);
        EXPECT_EQ(hit.frozen, c.frozen) << "a Slow Gun freezes even with the hit that kills";
        EXPECT_EQ(tower.shots[0].active, 0);
    }
}

TEST(Effects, LaterHitInACellReplacesItsCode) {
    test::resetWorld();
    Enemy& e = test::putEnemy(0, 7, 25, 2);
    Tower& cannon = test::putTower(3, kCannonTower, 7, 5);
    Tower& arrow = test::putTower(5, kArrowTower, 7, 6);

    // A Cannon Tower hit on a Magic Wizard blast counted down to 4: one more
    // blast of radius 1 and no more.
    game.effectGrid[7][25] = 4;
    test::putShot(cannon, 0, 7, 25);
    towersAct();
    EXPECT_EQ(game.effectGrid[7][25], 1);
    EXPECT_EQ(e.hp, -1);

    // Two hits in one tick, on an enemy already out of hit points: both deal
    // their damage and the higher tower slot's code stays.
    test::putShot(cannon, 1, 7, 25);
    test::putShot(arrow, 0, 7, 25);
    towersAct();
    EXPECT_EQ(e.hp, -5);
    EXPECT_EQ(game.effectGrid[7][25], kImpactFlash);
}

TEST(Effects, FlashesShowForOnePassAndDealNoDamage) {
    struct Case {
        int code;
        char flash;
    };
    for (Case c : {Case{kImpactFlash, '*'}, Case{kFreezeFlash, '%'}}) {
        SCOPED_TRACE(std::string(1, c.flash));
        test::resetWorld();
        Enemy& e = test::putEnemy(0, 3, 20, 10);
        game.effectGrid[3][20] = c.code;
        seedRandom(5);
        updateEffects();
        const int nextDraw = nextRandom();

        EXPECT_EQ(cellAt(3, 20).ch, c.flash);
        EXPECT_EQ(cellAt(3, 20).pair, 3);
        EXPECT_TRUE(cellAt(3, 20).bold);
        EXPECT_EQ(game.effectGrid[3][20], 0);
        EXPECT_EQ(e.hp, 10);
        seedRandom(5);
        EXPECT_EQ(nextRandom(), nextDraw) << "a flash draws nothing";
    }
}

TEST(Explosions, EnemyLosesOnePointPerCellWithinTheRadiusOfBothItAndTheCentre) {
    struct Case {
        int row, col, radius;
        int loss;
    };
    const Case cases[] = {
        {9, 20, 1, 5},  {9, 20, 2, 13}, {9, 20, 3, 29}, {9, 20, 4, 49}, {9, 20, 5, 81},
        // cut by the edges of rows 0..19 and columns 0..39
        {19, 39, 1, 3}, {19, 39, 5, 26}, {1, 39, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("centre " + std::to_string(c.row) + "," + std::to_string(c.col) + " radius " +
                     std::to_string(c.radius));
        test::resetWorld();
        Enemy& e = test::putEnemy(0, c.row, c.col, 1000);
        areaDamage(c.row, c.col, c.radius, 1);
        EXPECT_EQ(1000 - e.hp, c.loss);
    }
}

TEST(Explosions, RadiusOneReachesNeighboursByTheCellsTheyShare) {
    struct Case {
        int slot, row, col;
        Flag onField;
        int loss;
    };
    const Case cases[] = {
        {0, 9, 20, 1, 5},   // the centre
        {1, 9, 21, 1, 2},   // the next cell of the lane
        {2, 9, 22, 1, 1},   // two cells away
        {3, 11, 20, 1, 1},  // the next lane, same column
        {4, 9, 23, 1, 0},   {5, 11, 21, 1, 0},
        {6, 9, 20, 0, 0},    // waiting in the roster
        {700, 9, 20, 1, 5},  // past the roster: blasts reach all 1000 slots
    };
    test::resetWorld();
    for (const Case& c : cases) test::putEnemy(c.slot, c.row, c.col, 100).onField = c.onField;
    game.rosterSize = 40;
    areaDamage(9, 20, 1, 1);
    for (const Case& c : cases) EXPECT_EQ(100 - game.enemies[c.slot].hp, c.loss) << "slot " << c.slot;
}

TEST(Explosions, FlashEveryCellOfTheCutDiscWithOneDrawEach) {
    test::resetWorld();
    seedRandom(21);
    areaDamage(19, 39, 2, 1);
    const int nextDraw = nextRandom();

    seedRandom(21);
    for (int i = 0; i < platform::kScreenRows; ++i) {
        for (int j = 0; j < platform::kScreenCols; ++j) {
            const auto& cell = cellAt(i, j);
            const bool inDisc = i <= 19 && j <= 39 && (i - 19) * (i - 19) + (j - 39) * (j - 39) <= 4;
            if (!inDisc) {
                ASSERT_EQ(cell.ch, ' ') << i << "," << j;
                continue;
            }
            const bool at = nextRandom() % 2 == 0;
            ASSERT_EQ(cell.ch, at ? '@' : '#') << i << "," << j;
            ASSERT_EQ(cell.pair, 2) << i << "," << j;
            ASSERT_EQ(cell.bold, !at) << i << "," << j;
        }
    }
    EXPECT_EQ(nextRandom(), nextDraw);
}

TEST(Explosions, MagicWizardHitCosts177MoreOverFiveShrinkingBlasts) {
    test::startGame(6);
    Tower& laneArrow = game.towers[195];  // the starting tower of lane 9: its hits would replace the code
    laneArrow.hp = 0;
    Tower& wizard = test::putTower(0, kMagicWizard, 9, 19);
    wizard.reloadCounter = wizard.reloadTicks;
    Enemy& e = test::putEnemy(0, 9, 20, 1000);  // the countdown runs: it stands still

    test::tick();  // fires and hits at once
    EXPECT_EQ(e.hp, 990);
    EXPECT_EQ(game.effectGrid[9][20], 5);

    const int blast[] = {81, 49, 29, 13, 5};
    int hp = 990;
    for (int radius = 5; radius >= 1; --radius) {
        test::tick();
        hp -= blast[5 - radius];
        EXPECT_EQ(e.hp, hp) << "radius " << radius;
        EXPECT_EQ(game.effectGrid[9][20], radius - 1);
    }
    EXPECT_EQ(e.hp, 1000 - 10 - 177);
    test::tick();
    EXPECT_EQ(e.hp, 813);
}

TEST(Explosions, EnemyKilledByABlastLeavesTheFieldInTheSameRunningTick) {
    test::startGame(2);
    test::emptyRoster();
    game.waveCountdown = -1;
    Enemy& e = test::putEnemy(0, 9, 20, 5);
    e.progress = e.pace;  // it would step, were it alive
    game.effectGrid[9][20] = 1;
    const int gold = game.gold;
    test::tick();
    EXPECT_EQ(e.inWave, 0);
    EXPECT_EQ(e.onField, 0);
    EXPECT_EQ(e.col, 20);
    EXPECT_EQ(game.gold, gold + 1);
}

}  // namespace
