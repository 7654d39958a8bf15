// Start-up and the main loop: one tick after another until the quit key.
#pragma once

// Opens the screen and sets up a new game; the generator is seeded with `seed`.
void startUp(unsigned seed);
// Acts on one key in selection mode.
void handleSelectionKey(int key);
// One pass of the main loop: key, defeat check, picture, effects, wave check,
// refresh and sleep, the wave step, and the towers.
void runTick();
// The whole program: start-up, ticks until quit, and the screen closed.
void runGame(unsigned seed);
