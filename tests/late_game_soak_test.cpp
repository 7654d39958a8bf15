// Late games, set up directly in the record and played for a long time with
// the invariants checked after every tick: the roster at its cap of 1000,
// 200 towers of every kind, enemies crowding the gates, and from wave 36 on
// attacks that heal the towers they strike, by hundreds a strike at wave 1500.
// The towers that block the gates start a little below the largest int, so
// that the healing reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "enemies/waves.h"
#include "state/invariants.h"
#include "test_support.h"

#ifndef TENLANES_SOAK_TICKS
#define TENLANES_SOAK_TICKS 100000
#endif

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();

// Wave `wave` of a game without a defeat, running, with as many enemies on
// the field at the gate as it allows, and 200 towers of all nine kinds on the
// twenty lane cells nearest the gate of every lane.
void setUpLateGame(int wave) {
    test::startGame(static_cast<unsigned>(wave));
    game.wave = wave;
    game.rosterSize = std::min(40 + 20 * (wave - 1), kEnemySlots);
    game.maxActive = 20 + 5 * (wave - 1);
    game.hpBonus = 2 * (wave - 1);
    game.gold = game.wood = 100000;
    buildRoster();
    game.waveCountdown = -1;
    game.waveStarted = 1;
    for (int i = 0; i < std::min(game.maxActive, game.rosterSize); ++i) game.enemies[i].onField = 1;

    resetAllTowerSlots();
    int kind = 0;
    for (int row = 1; row <= 19; row += 2) {
        for (int col = 38; col >= 19; --col) {
            game.selectedType = kind++ % kUnitTypes;
            chooseTowerSlot();
            Tower& t = test::putTower(game.towerSlot, game.selectedType, row, col);
            if (col == 38) t.hp = kIntMax - 1000;
        }
    }
}

class LateGameSoak : public testing::TestWithParam<int> {};

TEST_P(LateGameSoak, PlaysOnWithEveryInvariantAndNoOverflow) {
    const int startWave = GetParam();
    setUpLateGame(startWave);
    ASSERT_EQ(firstInvariantViolation(game), "") << "the set-up itself";
    int wavesReached = startWave;
    bool saturated = false;
    for (int n = 1; n <= TENLANES_SOAK_TICKS; ++n) {
        test::tick();
        const std::string broken = firstInvariantViolation(game);
        ASSERT_EQ(broken, "") << "after tick " << n;
        wavesReached = std::max(wavesReached, game.wave);
        for (const Tower& t : game.towers) saturated |= t.alive && t.hp == kIntMax;
    }
    EXPECT_GT(wavesReached, startWave) << "no wave was cleared";
    EXPECT_TRUE(saturated) << "no tower was healed up to the largest int";
    RecordProperty("ticks", TENLANES_SOAK_TICKS);
    RecordProperty("wavesReached", wavesReached);
}

INSTANTIATE_TEST_SUITE_P(FromWave, LateGameSoak, testing::Values(60, 1500));

}  // namespace
