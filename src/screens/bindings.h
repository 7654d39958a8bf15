// Every key of the keyboard and every button of a pad the program answers,
// said once: what code each gives the game and what it does while picking a
// unit and while placing one. The help screen, the usage of --help, and the
// checks of the README's and the manual page's key tables are made from
// these tables; the translation layers give the codes they name.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/key_codes.h"

namespace screens {

// The keys the program keeps for itself: they never reach the game.
enum class ProgramKey { None, Pause, Help };

// One code of the game, or one key of the program's own, and everything
// that gives it. A key of the keyboard is named as a player reads it on the
// key ("Up arrow", "Esc", "b").
struct KeyBinding {
    int code;                                    // a platform::key code; kNoKey for a program key
    ProgramKey programKey;                       // None for a code of the game
    std::initializer_list<std::string_view> keys;
    std::string_view picking;                    // what it does while picking a unit
    std::string_view placing;                    // what it does while placing one
    int joystickButton;                          // a plain joystick's button; -1 for none
    std::string_view controllerButton;           // a game controller's, by meaning; empty for none
};

std::span<const KeyBinding> keyBindings();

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
