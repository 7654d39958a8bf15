// Waves: the roster of each wave, its release at the gates, and the step from
// a cleared wave to the next, larger one.
#include <gtest/gtest.h>

#include <string>

#include "enemies/waves.h"
#include "state/enemy_kinds.h"
#include "state/random.h"
#include "test_support.h"

namespace {

struct DrawnEnemy {
    char glyph;
    int attack;
    int hp;
    int row;
    float pace;
};

// One roster slot worked out from the generator in the order the game draws:
// the kind; the attack (kind 0 and the walker 's' draw none); the hit points;
// the lane, drawn until odd; the pace; and for 's' a second pace that
// replaces the first.
DrawnEnemy drawEnemy(int wave, int hpBonus) {
    const int weaken = wave / 3;
    const int kind = nextRandom() % 8;
    DrawnEnemy d{};
    d.glyph = "mnildser"[kind];
    switch (kind) {
        case 0: d.attack = 4 - weaken; break;
        case 5: d.attack = 1; break;
        default: d.attack = nextRandom() % (kind + 1) - weaken + 4; break;
    }
    d.hp = nextRandom() % (2 * kind + 5) + hpBonus - weaken + 3;
    do {
        d.row = nextRandom() % 20;
    } while (d.row % 2 == 0);
    int pace = nextRandom() % 8 - weaken + 3;
    if (d.glyph == 's') pace = nextRandom() % 10 - weaken;
    d.pace = pace < 1 ? 1.0f : static_cast<float>(pace);
    return d;
}

TEST(Roster, EverySlotFollowsTheDrawsInOrder) {
    for (unsigned seed : {1u, 977u, 31337u}) {
        for (int wave : {1, 15, 27}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", wave " + std::to_string(wave));
            test::resetWorld();
            game.wave = wave;
            game.hpBonus = 2 * (wave - 1);
            game.rosterSize = 40 + 20 * (wave - 1);
            // Leftovers of an earlier wave, which the new roster must not keep.
            for (Enemy& e : game.enemies) {
                e.col = 7;
                e.progress = 2.5f;
                e.frozen = 1;
            }
            game.effectGrid[9][20] = 3;

            seedRandom(seed);
            buildRoster();
            const int nextDraw = nextRandom();

            seedRandom(seed);
            for (int i = 0; i < game.rosterSize; ++i) {
                const DrawnEnemy want = drawEnemy(wave, game.hpBonus);
                const Enemy& e = game.enemies[i];
                ASSERT_EQ(e.glyph, want.glyph) << "slot " << i;
                ASSERT_EQ(e.attack, want.attack) << "slot " << i;
                ASSERT_EQ(e.hp, want.hp) << "slot " << i;
                ASSERT_EQ(e.row, want.row) << "slot " << i;
                ASSERT_EQ(e.pace, want.pace) << "slot " << i;
                ASSERT_EQ(e.col, 39) << "slot " << i;
                ASSERT_EQ(e.progress, 0.0f) << "slot " << i;
                ASSERT_EQ(e.frozen, 0) << "slot " << i;
                ASSERT_EQ(e.inWave, 1) << "slot " << i;
                ASSERT_EQ(e.onField, 0) << "slot " << i;
            }
            EXPECT_EQ(nextRandom(), nextDraw) << "the roster drew more than its slots need";
            EXPECT_EQ(game.enemies[game.rosterSize].frozen, 1) << "a slot past the roster was rebuilt";
            EXPECT_EQ(game.effectGrid[9][20], 0) << "pending effects survive a new roster";
        }
    }
}

TEST(Roster, ValuesStayWithinTheRangesOfTheirWave) {
    struct Range {
        int lo, hi;
    };
    struct Case {
        int wave;
        int hpBonus;
        Range mAttack, mHp;  // kind 0
        Range rAttack, rHp;  // kind 7, the widest
        Range pace;          // every kind but 's'
        Range sPace;
        int lowestHp;        // of every kind
    };
    const Case cases[] = {
        {1, 0, {4, 4}, {3, 7}, {4, 11}, {3, 21}, {3, 10}, {1, 9}, 3},
        {15, 28, {-1, -1}, {26, 30}, {-1, 6}, {26, 44}, {1, 5}, {1, 4}, 26},
        {27, 52, {-5, -5}, {46, 50}, {-5, 2}, {46, 64}, {1, 1}, {1, 1}, 46},
    };
    auto within = [](float v, Range r) { return v >= static_cast<float>(r.lo) && v <= static_cast<float>(r.hi); };
    for (const Case& c : cases) {
        SCOPED_TRACE("wave " + std::to_string(c.wave));
        test::resetWorld();
        game.wave = c.wave;
        game.hpBonus = c.hpBonus;
        game.rosterSize = kEnemySlots;  // a large sample
        seedRandom(4242);
        buildRoster();
        for (int i = 0; i < game.rosterSize; ++i) {
            const Enemy& e = game.enemies[i];
            ASSERT_NE(enemyKindOf(e.glyph), kNoEnemyKind) << i << ": glyph " << e.glyph;
            ASSERT_TRUE(e.row >= 1 && e.row <= 19 && e.row % 2 == 1) << i << ": row " << e.row;
            ASSERT_EQ(e.pace, static_cast<float>(static_cast<int>(e.pace))) << i << ": pace is whole";
            ASSERT_GE(e.hp, c.lowestHp) << i;
            switch (e.glyph) {
                case 'm':
                    ASSERT_TRUE(within(e.attack, c.mAttack)) << i << ": attack " << e.attack;
                    ASSERT_TRUE(within(e.hp, c.mHp)) << i << ": hp " << e.hp;
                    break;
                case 'r':
                    ASSERT_TRUE(within(e.attack, c.rAttack)) << i << ": attack " << e.attack;
                    ASSERT_TRUE(within(e.hp, c.rHp)) << i << ": hp " << e.hp;
                    break;
                case 's':
                    ASSERT_EQ(e.attack, 1) << i;
                    ASSERT_TRUE(within(e.pace, c.sPace)) << i << ": pace " << e.pace;
                    break;
                default:
                    break;
            }
            if (e.glyph != 's') {
                ASSERT_TRUE(within(e.pace, c.pace)) << i << ": pace " << e.pace;
            }
        }
    }
}

TEST(Release, FillsTheFieldUpToMaxActiveInSlotOrder) {
    test::startGame(3);  // a roster of 40 waiting, at most 20 at once
    releaseEnemies();
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(game.enemies[i].onField, i < 20 ? 1 : 0) << i;
        EXPECT_EQ(game.enemies[i].col, 39) << i;
    }

    // Two leave the field: the next two waiting slots follow, and no more.
    for (int gone : {4, 11}) game.enemies[gone].inWave = game.enemies[gone].onField = 0;
    releaseEnemies();
    EXPECT_EQ(game.enemies[20].onField, 1);
    EXPECT_EQ(game.enemies[21].onField, 1);
    EXPECT_EQ(game.enemies[22].onField, 0);
    EXPECT_EQ(countOnField(), 20);

    // Slots past the roster are never released, whatever room there is.
    game.enemies[40].inWave = 1;
    game.maxActive = 1000;
    releaseEnemies();
    EXPECT_EQ(countOnField(), 38);
    EXPECT_EQ(game.enemies[40].onField, 0);
}

TEST(WaveTransition, FirstReleaseComesInThe302ndTickAfterStartUp) {
    test::startGame(5);
    test::ticks(301);
    EXPECT_EQ(game.waveCountdown, -1);
    EXPECT_EQ(game.waveStarted, 0);
    EXPECT_EQ(countOnField(), 0);
    EXPECT_EQ(game.wave, 1) << "the cleared-wave check fired during the countdown";

    test::tick();
    EXPECT_EQ(game.waveStarted, 1);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(game.enemies[i].onField, i < 20 ? 1 : 0) << i;
}

TEST(WaveTransition, ClearedRosterIsSeenInTheTickAfterTheLastKill) {
    test::startGame(8);
    test::emptyRoster();
    Enemy& last = test::putEnemy(0, 5, 30, 0);  // out of hit points, still on the field
    game.waveCountdown = -1;
    game.waveStarted = 1;
    const int gold = game.gold, wood = game.wood;

    test::tick();  // the kill pass takes it off
    EXPECT_EQ(last.inWave, 0);
    EXPECT_EQ(game.gold, gold + 1);
    EXPECT_EQ(game.wave, 1);
    EXPECT_EQ(game.rosterSize, 40);

    test::tick();  // the check finds the roster empty
    EXPECT_EQ(game.wave, 2);
    EXPECT_EQ(game.waveCountdown, 299) << "set to 300, then lowered by the same tick's wave step";
    EXPECT_EQ(game.waveStarted, 0);
    EXPECT_EQ(game.rosterSize, 60);
    EXPECT_EQ(game.maxActive, 25);
    EXPECT_EQ(game.hpBonus, 2);
    EXPECT_EQ(game.gold, gold + 1 + 80);
    EXPECT_EQ(game.wood, wood + 1 + 80);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(game.enemies[i].inWave, 1) << i;
        ASSERT_EQ(game.enemies[i].onField, 0) << i;
    }

    // Counting the tick of the change as the first, the release comes in the 302nd.
    test::ticks(300);
    EXPECT_EQ(countOnField(), 0);
    test::tick();
    EXPECT_EQ(countOnField(), 25);
}

TEST(WaveTransition, RosterStopsGrowingAtTheSizeOfTheEnemyTable) {
    struct Case {
        int rosterSize;
        int next;
    };
    for (Case c : {Case{960, 980}, Case{980, 1000}, Case{990, 1000}, Case{1000, 1000}}) {
        SCOPED_TRACE("roster of " + std::to_string(c.rosterSize));
        test::resetWorld();  // every slot empty: the wave is cleared
        game.wave = 48;
        game.rosterSize = c.rosterSize;
        game.maxActive = 255;
        game.hpBonus = 94;
        game.gold = 5;
        game.wood = 6;
        game.waveCountdown = -1;
        game.waveStarted = 1;
        seedRandom(1);

        checkWaveCleared();

        EXPECT_EQ(game.rosterSize, c.next);
        EXPECT_EQ(game.wave, 49);
        EXPECT_EQ(game.maxActive, 260);
        EXPECT_EQ(game.hpBonus, 96);
        EXPECT_EQ(game.gold, 85);
        EXPECT_EQ(game.wood, 86);
        EXPECT_EQ(game.waveCountdown, 300);
        EXPECT_EQ(game.waveStarted, 0);
        EXPECT_EQ(countOnField() + countCleared(), 0) << "every roster slot should be waiting";
        EXPECT_EQ(game.enemies[c.next - 1].inWave, 1);
    }
}

TEST(WaveTransition, ProducersWearOneHitPointPerClearedWaveAndFallAtTheSixth) {
    test::startGame(4);
    Tower& field = test::putTower(0, kWoodField, 3, 20);
    Tower& mine = test::putTower(1, kMineDeposit, 5, 20);
    Tower& arrow = test::putTower(2, kArrowTower, 7, 20);
    for (int cleared = 1; cleared <= 5; ++cleared) {
        test::emptyRoster();
        test::tick();
        ASSERT_EQ(game.wave, 1 + cleared);
        EXPECT_EQ(field.hp, 6 - cleared);
        EXPECT_EQ(mine.hp, 6 - cleared);
        EXPECT_EQ(field.alive, 1);
        EXPECT_EQ(arrow.hp, 20) << "only producers wear";
    }

    // Ready to yield, but it falls in the towers' step of the sixth change first.
    field.reloadCounter = field.reloadTicks;
    const int wood = game.wood;
    test::emptyRoster();
    test::tick();
    EXPECT_EQ(game.wave, 7);
    EXPECT_EQ(field.alive, 0);
    EXPECT_EQ(mine.alive, 0);
    EXPECT_EQ(game.wood, wood + 80) << "only the reward, no last yield";
    EXPECT_EQ(arrow.alive, 1);
}

}  // namespace
