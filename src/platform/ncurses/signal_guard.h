// The guard that holds the terminal while curses owns it (see session.h):
// handlers for the signals that end a run and for the crash signals. Inside
// the terminal backend only.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform::guard {

// Takes over the ending and crash signals (leaving alone those ignored when
// the program started). `shellModes` are the terminal's modes as they were
// found, put back on `terminalFd` by a handler that restores the terminal.
void install(int terminalFd, const termios& shellModes);
// The bytes a handler writes to the terminal to restore it (attributes,
// cursor, keypad, main screen), made in advance; at most a few hundred.
void setRestoreBytes(std::string_view bytes);
// Gives the signals back to what they were before install.
void remove();
// The ending signal waiting to be acted on, or 0.
int pendingSignal();
// The run ends because the terminal went away: like a pending signal, it
// leaves the ending signals ignored on the way out (remove).
void noteTerminalGone();

}  // namespace platform::guard
