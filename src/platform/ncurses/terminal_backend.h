// The game in a terminal: ncurses for the screen and the keyboard, and, when
// built in, SDL2 gamepad buttons read alongside the keyboard.
//
// Its row checks the terminal before anything is drawn (standard input and
// output are terminals, TERM names one that terminfo knows and that can
// address the cursor), so that a run that cannot work says why in one line.
// While its screen is open the signal guard holds the terminal
// (platform/signal_guard.h), and a run ends by RunEnded out of a read or a
// sleep: Quit from the too-small notice, HangUp when the terminal goes
// away, Signal, or NoTerminal when curses cannot open it.
//
// Around the picture, the terminal only: where the terminal is taller than
// the picture, the key-hint line under it; where the terminal has a title,
// the one the program opens it with (OpenSettings::title), the old one given
// back after; with NO_COLOR set (and not empty), or on a terminal without
// colours, no colour is asked of the terminal and the picture's colours
// become attributes (colourless_look.h).
#pragma once

#include "platform/backend.h"

namespace platform::terminal {

extern const Backend kBackend;

}  // namespace platform::terminal
