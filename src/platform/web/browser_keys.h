// The browser's keys and gamepad buttons as codes of the game's key table,
// the same table the terminal and SDL give:
//   arrows and w a s d / k h j l    0 2 4 6 (up, left, down, right)
//   q Q                             8 (quit; cancel in placement)
//   Escape, Backspace, Ctrl-H, Delete  9 (cancel)
//   + =                             10 (faster)
//   - _                             11 (slower)
//   Enter, Space, b B               13 (build)
// Tab and the Ctrl letters a to q give 9 and 1 to 17 as a terminal sends
// them; another printable character gives its own code, and any other key a
// code above the table, which the game ignores but a message takes.
#pragma once

#include <string_view>

#include "platform/program_keys.h"

namespace platform::browser {

// Keys the page keeps for itself hold the game and never reach it:
//   p P, a pad's Start     ProgramKey::Pause
//   ? F1                   ProgramKey::Help
struct BrowserKey {
    int code = -1;  // kNoKey when the key is not the game's
    ProgramKey hold = ProgramKey::None;
};

// A code for any key the page does not name: above the game's table.
inline constexpr int kOtherKey = 256;

// `name` is KeyboardEvent.key ("ArrowUp", "q", "Enter", " ", "F1", ...).
BrowserKey keyFromName(std::string_view name, bool ctrl);

// A pad button as the Gamepad API numbers it. A pad of the standard mapping
// goes by meaning (d-pad 12..15, A 0, B 1, Back 8, shoulders 4 and 5, Start
// 9); any other by index, as a plain joystick: button b gives key b for
// b = 0, 2, 4, 6 and 8..17, and its other buttons nothing.
BrowserKey keyFromPadButton(bool standardMapping, int button);

}  // namespace platform::browser
