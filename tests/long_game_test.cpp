// A long seeded game with a restless player: every read brings a random key of
// the table, so units are bought, placed and cancelled, messages come and go,
// and games are lost and begun again. After every tick the counters must agree
// with each other and with the tables.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "state/invariants.h"
#include "test_support.h"

namespace {

void expectConsistent(int tickNumber) {
    ASSERT_EQ(firstInvariantViolation(game), "") << "after tick " << tickNumber;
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
    expectConsistent(0);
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
