// Enemies on the move: gathering progress and stepping left, striking the
// tower that blocks them, the kill pass, breaches, and the position lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "enemies/movement.h"
#include "enemies/waves.h"
#include "state/random.h"
#include "test_support.h"

namespace {

// What one draw adds to the progress of an enemy that is not frozen: a value
// from 0.1 to 1.0, all in single precision.
float unfrozenIncrement(int draw) {
    // The draw is divided by 2 to the power 31; as a float, 2147483647 rounds up, so r can be
    // exactly 1. A draw of 1073741824 gives r = 0.5 and an increment of about 0.55. The tests
    // compare the sums exactly, so the precision and order of these operations matter.
    const float span = 1.0f - 0.1f;
    const float r = static_cast<float>(draw) / 2147483648.0f;
    return span * r + 0.1f;
}

// Runs one tick, then rewinds the generator to the same seed and replays the draws by hand, so the
// sums show which enemies drew and in what order.
TEST(EnemySteps, EachAccumulatingEnemyDrawsOncePerTickInSlotOrder) {
    test::resetWorld();
    Enemy& first = test::putEnemy(0, 1, 30);
    first.progress = 2.5f;
    Enemy& frozen = test::putEnemy(1, 3, 30);
    frozen.frozen = 1;
    frozen.progress = 1.0f;
    Enemy& stepping = test::putEnemy(2, 5, 30);
    stepping.progress = stepping.pace;
    Enemy& waiting = test::putEnemy(3, 7, 39);
    waiting.onField = 0;
    Enemy& last = test::putEnemy(4, 9, 30);

    seedRandom(11);
    moveEnemies();
    // The draw that follows the tick; it matches the fourth draw of the replay only if the tick
    // took exactly three.
    const int nextDraw = nextRandom();

    seedRandom(11);
    const float firstIncrement = unfrozenIncrement(nextRandom());
    nextRandom();  // the frozen enemy draws too, though it always gathers 0.1
    const float lastIncrement = unfrozenIncrement(nextRandom());
    EXPECT_EQ(first.progress, 2.5f + firstIncrement);
    EXPECT_EQ(frozen.progress, 1.0f + 0.1f);
    EXPECT_EQ(last.progress, 0.0f + lastIncrement);
    EXPECT_EQ(stepping.progress, 0.0f);
    EXPECT_EQ(stepping.col, 29);
    EXPECT_EQ(waiting.progress, 0.0f);
    EXPECT_EQ(waiting.col, 39);
    EXPECT_EQ(nextRandom(), nextDraw) << "the stepping and the waiting enemy must not draw";
}

TEST(EnemySteps, FrozenEnemyGathersExactlyOneTenthPerTick) {
    // Accumulating ticks for pace 1.0 .. 10.0: repeated single-precision
    // additions of 0.1 fall just short of 3.0, 6.0, 7.0, ... at the tenth.
    const int accumulating[] = {10, 20, 31, 41, 51, 61, 71, 81, 91, 100};
    for (int pace = 1; pace <= 10; ++pace) {
        SCOPED_TRACE("pace " + std::to_string(pace));
        test::resetWorld();
        Enemy& e = test::putEnemy(0, 9, 20);
        e.pace = static_cast<float>(pace);
        e.frozen = 1;
        // Progress is compared with the pace before anything is added, so pace 1 takes ten
        // gathering calls and an eleventh that steps; at pace 3 thirty additions fall short and a
        // thirty-first is needed.
        for (int t = 0; t < accumulating[pace - 1]; ++t) moveEnemies();
        EXPECT_EQ(e.col, 20) << "stepped too early";
        moveEnemies();
        EXPECT_EQ(e.col, 19) << "did not step in the tick after the last accumulation";
        EXPECT_EQ(e.progress, 0.0f);
    }
}

TEST(EnemySteps, UnfrozenEnemyStepsInTheTickAfterItsDrawsReachItsPace) {
    struct Case {
        unsigned seed;
        float pace;
    };
    for (Case c : {Case{1, 1.0f}, Case{2, 1.0f}, Case{3, 4.0f}, Case{4, 10.0f}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", pace " + std::to_string(c.pace));
        // This first pass works out from the seed alone how many ticks the enemy gathers and what
        // sum it ends with; the same seed then drives the real enemy.
        seedRandom(c.seed);
        float progress = 0.0f;
        int accumulating = 0;
        while (progress < c.pace) {
            progress += unfrozenIncrement(nextRandom());
            ++accumulating;
        }

        test::resetWorld();
        Enemy& e = test::putEnemy(0, 9, 20);
        e.pace = c.pace;
        seedRandom(c.seed);
        for (int t = 0; t < accumulating; ++t) moveEnemies();
        EXPECT_EQ(e.col, 20);
        // Exact equality holds because both sides add the same floats in the same order; the sum
        // may lie above the pace, as it is not capped.
        EXPECT_EQ(e.progress, progress);
        moveEnemies();
        EXPECT_EQ(e.col, 19);
    }
}

TEST(EnemySteps, BlockedEnemyStrikesTheTowerOncePerCycleAndStays) {
    struct Case {
        int attack;
        int hpAfterTwoStrikes;
    };
    // A tower of 20 hit points; an attack of 0 or below is dealt as it is.
    for (Case c : {Case{4, 12}, Case{0, 20}, Case{-3, 26}, Case{10, 0}}) {
        SCOPED_TRACE("attack " + std::to_string(c.attack));
        test::resetWorld();
        Tower& tower = test::putTower(0, kArrowTower, 9, 11);
        Enemy& e = test::putEnemy(0, 9, 12);
        e.attack = c.attack;
        e.frozen = 1;  // 10 accumulating ticks at pace 1.0, then a strike
        e.pace = 1.0f;
        // Progress starts at the pace, so the first call strikes. Ten more only gather and the
        // twelfth strikes again: attack 4 takes the tower from 20 to 16 and then to 12.
        e.progress = 1.0f;

        moveEnemies();  // strike
        for (int t = 0; t < 10; ++t) moveEnemies();
        EXPECT_EQ(tower.hp, 20 - c.attack) << "struck more than once in a cycle";
        moveEnemies();  // strike
        EXPECT_EQ(tower.hp, c.hpAfterTwoStrikes);
        EXPECT_EQ(e.col, 12);
        EXPECT_EQ(e.progress, 0.0f);

        const bool fell = c.hpAfterTwoStrikes <= 0;
        EXPECT_EQ(tower.alive, fell ? 0 : 1) << "a tower at 0 hit points falls at once";
        // Once the tower has fallen, the next step attempt enters its cell.
        for (int t = 0; t < 11; ++t) moveEnemies();
        // Ten gathering calls and one attempt: a fallen tower lets the enemy into column 11, while
        // a standing one is struck a third time and holds it at 12.
        EXPECT_EQ(e.col, fell ? 11 : 12);
    }
}

TEST(EnemySteps, HealingStopsAtTheLargestInt) {
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int hp, attack, hpAfter;
    };
    // The result is hp minus attack, held at the largest int. From kMax - 500 a heal of 500 lands
    // exactly on the limit; from kMax - 499 it would pass it by one. The last row shows that plain
    // damage still counts at the limit.
    const Case cases[] = {
        {20, -500, 520},
        {kMax - 500, -500, kMax},
        {kMax - 499, -500, kMax},
        {kMax - 10, -2147483647, kMax},
        {kMax, -1, kMax},
        {kMax, 1, kMax - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("hp " + std::to_string(c.hp) + ", attack " + std::to_string(c.attack));
        test::resetWorld();
        Tower& tower = test::putTower(0, kArrowTower, 9, 11);
        tower.hp = c.hp;
        hitTowersAt(9, 11, c.attack);
        EXPECT_EQ(tower.hp, c.hpAfter);
        EXPECT_EQ(tower.alive, 1);
    }
}

// Gold and wood grow by kills, rewards and yields; in a wave that never ends
// the producers fill them without end, and they stop at the largest int.
TEST(Stocks, GrowUpToTheLargestIntAndNoFurther) {
    constexpr int kMax = std::numeric_limits<int>::max();
    const std::pair<const char*, std::function<void()>> earners[] = {
        {"a kill", [] { test::putEnemy(0, 5, 20, 0); removeKilled(); }},
        {"a cleared wave", [] {
             test::emptyRoster();
             checkWaveCleared();
         }},
        {"a Mine Deposit's yield", [] {
             Tower& mine = test::putTower(5, kMineDeposit, 5, 10);
             // A full reload counter makes the tower due, so the single call after it yields at
             // once.
             mine.reloadCounter = mine.reloadTicks;
             towerProduce(mine);
         }},
        {"a Wood Field's yield", [] {
             Tower& field = test::putTower(5, kWoodField, 5, 10);
             field.reloadCounter = field.reloadTicks;
             towerProduce(field);
         }},
    };
    for (const auto& [what, earn] : earners) {
        // From kMax - 1 a gain of more than one has to be cut short; from kMax nothing may be
        // added.
        for (int start : {kMax - 1, kMax}) {
            SCOPED_TRACE(std::string(what) + " from " + std::to_string(start));
            test::startGame(4);
            game.gold = start;
            game.wood = start;
            earn();
            // A sum that wrapped round would turn negative and fail here.
            EXPECT_GE(game.gold, start);
            EXPECT_GE(game.wood, start);
            EXPECT_LE(std::max(game.gold, game.wood), kMax);
            EXPECT_TRUE(game.gold == kMax || game.wood == kMax);
        }
    }
    int stock = 5;
    addToStock(stock, 80);
    EXPECT_EQ(stock, 85);
}

TEST(Attrition, KillPassTakesOffEnemiesWithoutHitPointsForOneGoldAndOneWood) {
    struct Case {
        const char* what;
        int hp;
        Flag onField;
        int slot;
        bool removed;
    };
    // A kill needs three things together: hit points at or below zero, a place on the field, and a
    // slot below rosterSize. Slot 45 fails the last with a roster of 40.
    const Case cases[] = {
        {"no hit points left", 0, 1, 5, true},
        {"below zero", -4, 1, 5, true},
        {"one hit point left", 1, 1, 5, false},
        {"still waiting in the roster", 0, 0, 5, false},
        {"past the roster", 0, 1, 45, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::resetWorld();
        game.gold = 100;
        game.wood = 50;
        Enemy& e = test::putEnemy(c.slot, 3, 20, c.hp);
        e.onField = c.onField;
        game.rosterSize = 40;

        removeKilled();
        removeKilled();  // a kill is paid once

        EXPECT_EQ(e.inWave, c.removed ? 0 : 1);
        EXPECT_EQ(e.onField, c.removed ? 0 : c.onField);
        EXPECT_EQ(game.gold, c.removed ? 101 : 100);
        EXPECT_EQ(game.wood, c.removed ? 51 : 50);
    }
}

TEST(Attrition, EnemySteppingPastColumnZeroCostsALifeInTheSameTick) {
    test::resetWorld();
    game.lives = 1;
    game.gold = game.wood = 10;
    Enemy& through = test::putEnemy(0, 1, 0);
    through.progress = through.pace;
    Enemy& alsoThrough = test::putEnemy(1, 3, 0);
    alsoThrough.progress = alsoThrough.pace;
    Enemy& atTheEdge = test::putEnemy(2, 5, 1);
    atTheEdge.progress = atTheEdge.pace;

    // Stepping comes first, so a breach is settled in the tick it happens; in the reverse order it
    // would wait for the next one.
    moveEnemies();
    handleBreaches();

    for (const Enemy* e : {&through, &alsoThrough}) {
        EXPECT_EQ(e->inWave, 0);
        EXPECT_EQ(e->onField, 0);
        EXPECT_EQ(e->col, 39);
    }
    // Column 0 still belongs to the field: only the step beyond it is a breach.
    EXPECT_EQ(atTheEdge.col, 0);
    EXPECT_EQ(atTheEdge.onField, 1);
    // Two breaches from one life give 1 - 2 = -1; the count is not held at 0, which is why
    // checkDefeat also accepts lives below zero.
    EXPECT_EQ(game.lives, -1) << "every breach costs a life, below zero too";
    EXPECT_EQ(game.gold, 10) << "a breach pays nothing";
    EXPECT_EQ(game.wood, 10);
}

TEST(Lookups, FindOnlyEnemiesOnTheFieldInAllThousandSlots) {
    test::resetWorld();
    // Slot 7 is filled before slot 3, so the result shows that the search goes by slot and not by
    // order of arrival.
    test::putEnemy(7, 5, 20);
    test::putEnemy(3, 5, 20);  // the same cell: the lower slot is the one found
    test::putEnemy(900, 9, 30);
    Enemy& waiting = test::putEnemy(1, 11, 15);
    waiting.onField = 0;
    Enemy& gone = test::putEnemy(2, 13, 15);
    gone.inWave = 0;
    gone.onField = 0;
    game.rosterSize = 40;  // slot 900 lies past the roster, yet the lookups see it

    // enemyIndexAt answers with a slot or -1, since 0 is itself a slot, while enemyAt and
    // enemyInLane answer 1 or 0.
    EXPECT_EQ(enemyIndexAt(5, 20), 3);
    EXPECT_EQ(enemyAt(5, 20), 1);
    EXPECT_EQ(enemyIndexAt(5, 21), -1);
    EXPECT_EQ(enemyAt(5, 21), 0);
    EXPECT_EQ(enemyInLane(5), 1);
    EXPECT_EQ(enemyIndexAt(9, 30), 900);
    EXPECT_EQ(enemyInLane(9), 1);
    // This enemy is still in the wave but not on the field, so neither the cell nor the lane
    // lookup may see it.
    EXPECT_EQ(enemyAt(11, 15), 0);
    EXPECT_EQ(enemyInLane(11), 0);
    EXPECT_EQ(enemyIndexAt(13, 15), -1);
    EXPECT_EQ(enemyInLane(13), 0);
    EXPECT_EQ(enemyInLane(1), 0);
}

}  // namespace
