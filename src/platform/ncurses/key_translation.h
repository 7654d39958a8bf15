#pragma once

#include "platform/program_keys.h"

namespace platform {

// Turns what curses delivers into a code of the game's key table
// (platform/key_codes.h), as the bindings (screens/bindings.cpp) list them.
// The other codes 0..17 that the terminal sends itself pass through
// unchanged; every other key becomes a code the game ignores. kNoKey stands
// for no key at all (nothing waiting, or a window resize).
int translateKey(int cursesKey);

// Teaches curses the keypad keys that terminal descriptions leave out or
// name otherwise; call it once the keypad is on. With the keypad in
// application mode (tmux, screen, many xterm set-ups) its keys arrive as
// Esc O and a letter: 8 4 6 2 (Esc O x, t, v, r) become the arrows, and
// Enter (Esc O M) becomes the keypad's Enter. Without this the Esc of such a
// key would cancel a placement and its letters would be keys of their own.
// The other keypad keys stay what the description makes of them; none of
// them is a key of the game.
void teachKeypad();

// Keys the terminal keeps for itself: they hold the game and never reach it.
//   p P      ProgramKey::Pause
//   ? F1     ProgramKey::Help
// Every other key gives ProgramKey::None.
ProgramKey holdKey(int cursesKey);

}  // namespace platform
