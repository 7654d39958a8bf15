// What the terminal backend's own files share: the screen's state, and how
// a run ends from inside it. Inside the backend only.
#pragma once

#include <optional>
#include <string>

#include "platform/backend.h"

namespace platform::terminal {

// How often every wait looks at the signals, the terminal and the pad.
inline constexpr int kWakeMs = 50;

// terminal_screen.cpp: the screen.
void open(const OpenSettings& settings);
void close();
void setUp(const ScreenSetUp& now, std::string_view call);
void show(const Frame& frame);
ScreenSize size();
// Curses learns of a new size only inside its own reads and refreshes; a
// long wait asks the terminal itself. True when the size changed.
bool followSizeChange();
// Ends the run (throws RunEnded) on a signal or a terminal that has gone
// away.
void throwIfEnded();

// terminal_keys.cpp: the keys and the waits.
PlayerKey nextKey(Deadline until);
bool sleep(Deadline until);
// Every key typed and not yet read goes (a new screen).
void forgetTyped();

// terminal_check.cpp: why the game cannot be shown in this terminal.
std::optional<std::string> terminalProblem(bool named);

}  // namespace platform::terminal
