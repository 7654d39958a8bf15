// Start-up and the tick: the keys of selection mode, and one pass of the
// main loop (run::play in run/run_loop.h plays them one after another).
#pragma once

#include <optional>

// Opens the screen and sets up a new game; the generator is seeded with `seed`.
void startUp(unsigned seed);
// Acts on one key in selection mode.
void handleSelectionKey(int key);
// What one tick did that a program cannot see in the record afterwards.
struct TickResult {
    // How many waves the game lost in this tick's defeat check lasted, when
    // one was lost (a new game has started in its place).
    std::optional<int> lostGameWaves;
};

// One pass of the main loop: key, defeat check, picture, effects, wave check,
// refresh and sleep, the wave step, and the towers. Programs play the ticks
// one after another through run::play (run/run_loop.h).
TickResult runTick();
