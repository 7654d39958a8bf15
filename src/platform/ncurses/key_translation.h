#pragma once

namespace platform {

// Turns what curses delivers into a code of the game's key table
// (platform/key_codes.h), as the bindings (screens/bindings.cpp) list them.
// The other codes 0..17 that the terminal sends itself pass through
// unchanged; every other key becomes a code the game ignores. kNoKey stands
// for no key at all (nothing waiting, or a window resize).
int translateKey(int cursesKey);

// Keys the terminal keeps for itself: they pause the game and never reach it.
//   p P      pause
//   ? F1     pause and show the help
enum class PauseKey { None, Pause, Help };
PauseKey pauseKey(int cursesKey);

}  // namespace platform
