// Standing towers: their firing and production cycles, when a ready tower
// fires, their shot slots, falling, and a slot taken again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "test_support.h"

namespace {

namespace key = platform::key;

// Drives towersAct directly for two whole periods and notes each tick on which a unit did
// something. The period is one more than the reload time because the counter climbs from 0 to the
// full value first and the unit acts on the following tick: an arrow tower reloads in 8, so it
// acts on ticks 9 and 18.
TEST(TowerCycles, EveryUnitActsOnceEveryReloadPlusOneTicks) {
    struct Case {
        UnitType type;
        int period;
        int woodPerYield;
        int goldPerYield;
    };
    const Case cases[] = {
        {kWoodField, 61, 7, 0}, {kMineDeposit, 21, 0, 3}, {kArrowTower, 9, 0, 0},
        {kCannonTower, 26, 0, 0}, {kSlowGun, 16, 0, 0},    {kAxeThrowingTroll, 11, 0, 0},
        {kElfArcher, 8, 0, 0},  {kCatapult, 41, 0, 0},     {kMagicWizard, 101, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(game.unitNames[c.type]);
        test::resetWorld();
        Tower& tower = test::putTower(0, c.type, 5, 20);
        test::putEnemy(0, 5, 3, 1000);  // left of the tower: it draws fire, but no shot reaches it

        std::vector<int> actedIn;
        for (int t = 1; t <= 2 * c.period; ++t) {
            // Taken before the tick, since a shooter shows its action by a moved shot index and a
            // producer by a changed stock; watching all three lets one loop serve both sorts.
            const int shotIndex = tower.nextShot, gold = game.gold, wood = game.wood;
            towersAct();
            if (tower.nextShot != shotIndex || game.gold != gold || game.wood != wood) actedIn.push_back(t);
        }
        // Comparing the whole list also catches a unit that acts early or an extra time, which a
        // count at the end of each period could miss.
        EXPECT_EQ(actedIn, (std::vector<int>{c.period, 2 * c.period}));
        // resetWorld leaves both stocks at zero, so these totals are yields alone: a wood field
        // ends with 14 wood, a mine deposit with 6 gold, the shooters with neither.
        EXPECT_EQ(game.wood, 2 * c.woodPerYield);
        EXPECT_EQ(game.gold, 2 * c.goldPerYield);
    }
}

TEST(TowerCycles, ReadyTowerWaitsForAnEnemyOnTheFieldAnywhereInItsLane) {
    struct Case {
        const char* what;
        int row, col;
        Flag inWave, onField;
        bool fires;
    };
    const Case cases[] = {
        {"enemy right of it", 5, 30, 1, 1, true},
        {"enemy already left of it", 5, 3, 1, 1, true},
        {"enemy in another lane", 7, 30, 1, 1, false},
        {"enemy still waiting in the roster", 5, 39, 1, 0, false},
        {"enemy killed or through", 5, 30, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::resetWorld();
        Tower& arrow = test::putTower(0, kArrowTower, 5, 20);
        arrow.reloadCounter = arrow.reloadTicks;
        for (int t = 0; t < 30; ++t) towerFire(arrow);  // an empty lane: it stays ready
        // The counter rests at the arrow tower's full reload of 8: waiting neither runs it past
        // the limit nor starts it over.
        EXPECT_EQ(arrow.reloadCounter, 8);
        EXPECT_EQ(arrow.nextShot, 0);

        Enemy& e = test::putEnemy(0, c.row, c.col);
        // putEnemy marks the enemy as in the wave and on the field, so the case's own flags have
        // to be set after it.
        e.inWave = c.inWave;
        e.onField = c.onField;
        towerFire(arrow);

        if (c.fires) {
            EXPECT_EQ(arrow.nextShot, 1);
            EXPECT_EQ(arrow.reloadCounter, 0);
            EXPECT_EQ(arrow.shots[0].active, 1);
            EXPECT_EQ(arrow.shots[0].row, 5);
            EXPECT_EQ(arrow.shots[0].col, 21) << "a new shot starts right of its tower";
        } else {
            EXPECT_EQ(arrow.nextShot, 0);
            EXPECT_EQ(arrow.reloadCounter, 8);
        }
    }
}

TEST(TowerCycles, TowerWithoutHitPointsFallsAndDoesNotAct) {
    struct Case {
        int hp;
        bool stands;
    };
    for (Case c : {Case{1, true}, Case{0, false}, Case{-3, false}}) {
        SCOPED_TRACE("hp " + std::to_string(c.hp));
        test::resetWorld();
        Tower& arrow = test::putTower(0, kArrowTower, 5, 20);
        arrow.hp = c.hp;
        // This shot shows whether the tower's shots were moved: one towersAct call takes it from
        // column 30 to 31 if the tower stands.
        test::putShot(arrow, 0, 5, 30);
        towersAct();
        EXPECT_EQ(arrow.alive, c.stands ? 1 : 0);
        EXPECT_EQ(arrow.reloadCounter, c.stands ? 1 : 0);
        EXPECT_EQ(arrow.shots[0].col, c.stands ? 31 : 30) << "a fallen tower's shots stand still";
    }
}

TEST(TowerShots, ShotSlotsAreTakenInTurnAndWrapFrom199To0) {
    test::resetWorld();
    Tower& elf = test::putTower(0, kElfArcher, 5, 10);
    test::putEnemy(0, 5, 3);
    elf.nextShot = 199;
    elf.reloadCounter = elf.reloadTicks;
    towerFire(elf);
    EXPECT_EQ(elf.shots[199].active, 1);
    EXPECT_EQ(elf.nextShot, 0);
    // Firing sets the counter back to 0, so it is filled again by hand to get a second shot on the
    // very next call.
    elf.reloadCounter = elf.reloadTicks;
    towerFire(elf);
    EXPECT_EQ(elf.shots[0].active, 1);
    EXPECT_EQ(elf.nextShot, 1);
}

TEST(TowerShots, SlotTakenAgainStartsWithNoShotsInFlightAndKeepsItsShotIndex) {
    test::startGame(3);
    Tower& slot = game.towers[199];  // the starting tower of lane 1
    test::putShot(slot, 17, 1, 25);
    test::putShot(slot, 18, 1, 30);
    // A value other than 0 is needed here, or keeping the index could not be told from resetting
    // it.
    slot.nextShot = 19;
    slot.hp = 0;
    slot.alive = 0;  // it has fallen, its shots still marked in flight

    game.selectedType = kSlowGun;
    game.cursorRow = 7;
    game.cursorCol = 20;
    test::keysOnePerRead({key::Build, key::Build});
    test::tick();

    // Stops the test if the new tower did not land in this slot, as the checks below would then
    // say nothing about reuse.
    ASSERT_EQ(slot.alive, 1);
    EXPECT_EQ(slot.name, "Slow Gun");
    EXPECT_EQ(slot.row, 7);
    // Goes over the whole pool, not just shots 17 and 18, because each shot's row must follow the
    // tower from lane row 1 to row 7.
    for (int i = 0; i < kShotsPerTower; ++i) {
        EXPECT_EQ(slot.shots[i].active, 0) << "shot " << i << " would fly on in the new lane";
        EXPECT_EQ(slot.shots[i].row, 7) << "shot " << i;
    }
    EXPECT_EQ(slot.nextShot, 19);
}

}  // namespace
