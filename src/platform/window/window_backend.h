// The game in a window of its own, drawn with SDL2 and a TrueType font: the
// same 25 x 80 cells and colour pairs as the terminal, the key-hint line
// under them where the window has room, the keyboard with the terminal's
// keys and the pads through the gamepad layer.
//
// Its row says why no window can be shown when no display answers (SDL
// falls back on its offscreen driver then: that, and the dummy driver, count
// only when the player asked for the window by name and SDL_VIDEODRIVER
// names them, so that a game started with no terminal and no display is
// refused instead of playing unseen). While the window is open the signal
// guard holds the ending signals (SDL's own signal handling stays off), and
// a run ends by RunEnded out of a read or a sleep: Quit when the window is
// closed, Signal on a signal, NoTerminal when no window can be opened. A
// build without the window has the row too, which says so.
#pragma once

#include "platform/backend.h"

namespace platform::window {

extern const Backend kBackend;

}  // namespace platform::window
