// Every key of the keyboard and every button of a pad the program answers,
// said once: what code each gives the game and what it does while picking a
// unit, while placing one, on the pause panel and the help, and while a
// recording is watched. The help screen, the pause panel, the notices, the
// hint line, the usage of --help, and the checks of the README's and the
// manual page's key tables are made from these tables; the translation
// layers give the codes they name, and the program answers its own keys as
// platform/program_keys.h says (checked against these rows).
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/program_keys.h"

namespace screens {

using platform::ProgramKey;

// One code of the game, or one key of the program's own, and everything
// that gives it. A key of the keyboard is named as a player reads it on the
// key ("Up arrow", "Esc", "b").
struct KeyBinding {
    int code;                                    // a platform::key code; kNoKey for a program key
    ProgramKey programKey;                       // Pause or Help; None for a code of the game
    std::initializer_list<std::string_view> keys;
    std::string_view hintKey;                    // the key a one-line hint names; empty for none
    std::string_view picking;                    // what it does while picking a unit
    std::string_view placing;                    // what it does while placing one
    std::string_view held;                       // on the pause panel or the help
    std::string_view watching;                   // while a recording is watched
    int joystickButton;                          // a plain joystick's button; -1 for none
    std::string_view controllerButton;           // a game controller's, by meaning; empty for none
};

std::span<const KeyBinding> keyBindings();

// The binding of the program's key `programKey`, or (for None) of the game's
// `code`; the first such row.
const KeyBinding& bindingOf(ProgramKey programKey, int code = -1);

// The controls as the help screen and --help sum them up, a line each:
// several codes and keys under one name.
struct ControlSummary {
    std::string_view action;     // "cursor"
    std::string_view keyboard;   // the keys the help names
    std::string_view gamepad;    // the buttons the help names
    std::string_view usage;      // the phrase of --help's last paragraph; empty for none
    std::initializer_list<int> codes;  // the codes it stands for (kNoKey: a program key)
};

std::span<const ControlSummary> controlSummaries();

}  // namespace screens
