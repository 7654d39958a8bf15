// A long seeded game with a restless player: every read brings a random key of
// the table, so units are bought, placed and cancelled, messages come and go,
// and games are lost and begun again. After every tick the counters must agree
// with each other and with the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "test_support.h"

namespace {

void expectConsistent(int tickNumber) {
    SCOPED_TRACE("tick " + std::to_string(tickNumber));
    const int w = game.wave;
    ASSERT_GE(w, 1);
    ASSERT_EQ(game.rosterSize, std::min(40 + 20 * (w - 1), kEnemySlots));
    ASSERT_EQ(game.maxActive, 20 + 5 * (w - 1));
    ASSERT_EQ(game.hpBonus, 2 * (w - 1));
    ASSERT_GE(game.selectedType, 0);
    ASSERT_LE(game.selectedType, 8);
    ASSERT_GE(game.delayMs, 0);
    ASSERT_LE(game.delayMs, 5000);
    ASSERT_TRUE(game.cursorRow >= 0 && game.cursorRow <= 20 && game.cursorCol >= 0 && game.cursorCol <= 39);
    ASSERT_GE(game.gold, 0);
    ASSERT_GE(game.wood, 0);
    int onField = 0;
    for (int i = 0; i < kEnemySlots; ++i) {
        const Enemy& e = game.enemies[i];
        ASSERT_FALSE(e.onField && !e.inWave) << "slot " << i;
        if (!e.onField) continue;
        ASSERT_LT(i, game.rosterSize) << "an enemy outside the roster is on the field";
        ASSERT_TRUE(e.row % 2 == 1 && e.col >= 0 && e.col <= 39) << "slot " << i;
        ++onField;
    }
    ASSERT_LE(onField, game.maxActive);
    for (const Tower& t : game.towers) {
        // The set of shots in flight holds exactly the shots flagged active,
        // of fallen towers too (looked at now and then: it is 40,000 flags).
        for (int i = 0; i < kShotsPerTower && tickNumber % 50 == 0; ++i)
            ASSERT_EQ((t.flying.words[i / 64] >> (i % 64)) & 1, t.shots[i].active) << "shot " << i;
        if (!t.alive) continue;
        ASSERT_EQ(t.row % 2, 1);
        ASSERT_TRUE(t.col >= 3 && t.col <= 38);
        for (const Shot& s : t.shots) {
            if (!s.active) continue;
            ASSERT_TRUE(s.row == t.row && s.col >= t.col + 1 && s.col <= 39);
        }
    }
}

TEST(LongGame, CountersAndTablesStayConsistentThroughManyWavesAndDefeats) {
    const int codes[] = {0, 2, 4, 6, 9, 10, 11, 13, 13, 13, 6, 6, 2, 0, 4, 42};
    std::mt19937 pick(2024);
    std::vector<platform::headless::KeyEvent> script;
    for (long read = 1; read <= 400000; ++read)
        if (pick() % 3 == 0) script.push_back({read, codes[pick() % std::size(codes)]});
    test::resetWorld();
    platform::headless::setScript(script);
    startUp(99);
    int wavesSeen = 1, restarts = 0;
    for (int n = 1; n <= 30000; ++n) {
        const int livesBefore = game.lives;
        test::tick();
        if (game.wave > wavesSeen) wavesSeen = game.wave;
        if (game.lives > livesBefore) ++restarts;
        expectConsistent(n);
        if (HasFatalFailure()) return;
    }
    // The test did reach later waves, and lost games too.
    EXPECT_GE(wavesSeen, 3);
    EXPECT_GE(restarts, 1);
    RecordProperty("wavesReached", wavesSeen);
    RecordProperty("gamesLost", restarts);
}

}  // namespace
