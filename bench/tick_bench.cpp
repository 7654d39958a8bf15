// The cost of one main-loop tick, drawing included, on the headless screen.
//   BM_TickOpeningGame:  the first wave of a game, as a player meets it.
//   BM_TickHeaviestLoad: 200 Magic Wizards, 1000 enemies on the field and a
//                        blast pending under every tower's lane cell.
#include <benchmark/benchmark.h>

#include "game/main_loop.h"
#include "platform/headless/headless.h"
#include "record/state.h"
#include "units/towers.h"

namespace {

void tickOnce() {
    platform::headless::beginTick();
    runTick();
}

void BM_TickOpeningGame(benchmark::State& state) {
    platform::headless::reset();
    startUp(1);
    game.waveCountdown = -1;  // straight into the wave
    for (auto _ : state) {
        tickOnce();
        if (game.lives < 5) game.lives = 30;  // never the defeat's waiting message
    }
}
BENCHMARK(BM_TickOpeningGame);

void setUpHeaviestLoad() {
    platform::headless::reset();
    startUp(1);
    resetAllTowerSlots();
    // Twenty wizards in each lane, columns 3..22, ready to fire.
    int slot = 0;
    for (int row = 1; row <= 19; row += 2) {
        for (int col = 3; col <= 22; ++col) {
            game.towerSlot = slot++;
            occupyTowerSlot(game.towers[game.towerSlot], row, col, 'P');
            createTower(kMagicWizard);
            game.towers[game.towerSlot].reloadCounter = game.towers[game.towerSlot].reloadTicks;
        }
    }
    game.rosterSize = kEnemySlots;
    game.maxActive = kEnemySlots;
    for (int i = 0; i < kEnemySlots; ++i) {
        Enemy& e = game.enemies[i];
        e = Enemy{};
        e.row = 1 + 2 * (i % 10);
        e.col = 39 - (i / 10) % 37;
        e.inWave = e.onField = 1;
        e.hp = 1 << 30;  // nobody dies: the load stays the same
        e.pace = 10.0f;
        e.attack = 0;
        e.glyph = 'r';
    }
    game.waveCountdown = -1;
}

void BM_TickHeaviestLoad(benchmark::State& state) {
    setUpHeaviestLoad();
    for (auto _ : state) {
        state.PauseTiming();
        for (int r = 1; r <= 19; r += 2)
            for (int c = 3; c <= 22; ++c) game.effectGrid[r][c] = 5;
        state.ResumeTiming();
        tickOnce();
    }
}
BENCHMARK(BM_TickHeaviestLoad);

}  // namespace

BENCHMARK_MAIN();
