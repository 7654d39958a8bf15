// What the seam keeps of the game's calls beyond the canvas and the key
// feed, for the front ends, the run loop and the tests: the screen's set-up
// as the game asked for it, and the sleeps it asked for.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace platform {

const ScreenSetUp& screenSetUp();
// The last sleep the game asked for, and all it has asked for since the
// seam was last reset: the time the game would have taken to play so far.
int lastSleepMs();
std::int64_t totalSleptMs();
// A main-loop tick begins (the run loop says so): its first read is the
// tick's own.
void beginTick();
// As before the game's first call: nothing set up, nothing slept.
void resetSeam();

}  // namespace platform
