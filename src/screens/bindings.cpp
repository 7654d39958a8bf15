/*
 * Holds the constant tables that tie the game's key codes to key names, hint texts and pad
 * buttons, and hands them out as read-only views. kKeyBindings has a row per code or program key,
 * and bindingOf searches it; kControlSummaries groups those codes under broader names for display.
 * The two tables spell out key names separately, so a changed key needs an edit in both.
 */
#include "screens/bindings.h"

#include "platform/terminal.h"

namespace screens {
namespace {

namespace key = platform::key;
using platform::kNoKey;

// Not constexpr: the lists of keys live as long as the tables do.
const KeyBinding kKeyBindings[] = {
    {key::Up, ProgramKey::None, {"Up arrow", "keypad 8", "w", "k"}, "", "", "cursor up", "", "", 0, "D-pad up"},
    {key::Left, ProgramKey::None, {"Left arrow", "keypad 4", "a", "h"}, "", "previous unit", "cursor left",
     "help: the page before", "", 2, "D-pad left"},
    {key::Down, ProgramKey::None, {"Down arrow", "keypad 2", "s", "j"}, "", "", "cursor down", "", "", 4, "D-pad down"},
    {key::Right, ProgramKey::None, {"Right arrow", "keypad 6", "d", "l"}, "", "next unit", "cursor right",
     "help: the next page", "", 6, "D-pad right"},
    {key::Quit, ProgramKey::None, {"q", "Q"}, "q", "quit", "cancel, price refunded", "quit", "stop", 8, "Back"},
    // Backspace sends Ctrl-H on many terminals: it cancels and never quits.
    {key::Cancel, ProgramKey::None, {"Esc", "Backspace", "Ctrl-H", "Delete"}, "", "", "cancel, price refunded", "",
     "", 9, "B"},
    {key::Faster, ProgramKey::None, {"+", "="}, "+", "faster (speed minus 5)", "", "", "faster (pace doubled)", 10,
     "Right shoulder"},
    {key::Slower, ProgramKey::None, {"-", "_"}, "-", "slower (speed plus 5)", "", "", "slower (pace halved)", 11,
     "Left shoulder"},
    {key::Build, ProgramKey::None, {"Enter", "the keypad's Enter", "Space", "b", "B"}, "Space", "buy the unit",
     "place it on a free lane cell", "", "pause, go on", 13, "A"},
    {kNoKey, ProgramKey::Pause, {"p", "P"}, "p", "pause", "pause", "go on", "pause, go on", -1, "Start"},
    {kNoKey, ProgramKey::Help, {"?", "F1"}, "?", "help (pauses)", "help (pauses)", "help", "", -1, ""},
};

// A code may stand in several rows: Left and Right both move the cursor and pick a unit. An empty
// gamepad text makes the help leave out the brackets, and the usage is empty for picking a unit
// because the cursor row's phrase already names those keys.
const ControlSummary kControlSummaries[] = {
    {"cursor", "arrows, keypad 8 4 6 2, w a s d, h j k l", "d-pad", "arrows or w a s d to move",
     {key::Up, key::Left, key::Down, key::Right}},
    {"pick a unit", "left and right", "d-pad left and right", "", {key::Left, key::Right}},
    {"buy, place", "Enter, Space, b", "A", "Enter or Space to buy and place", {key::Build}},
    {"cancel", "Esc, Backspace", "B", "Esc or Backspace to cancel", {key::Cancel}},
    {"faster, slower", "+ and -", "right and left shoulder", "+ and - for the speed", {key::Faster, key::Slower}},
    {"pause", "p", "Start", "p to pause", {kNoKey}},
    {"this help", "? or F1", "", "? for help", {kNoKey}},
    {"quit", "q", "Back", "q to quit", {key::Quit}},
};

}  // namespace

std::span<const KeyBinding> keyBindings() { return kKeyBindings; }

// For a program key the code is ignored, so bindingOf(ProgramKey::Pause) finds the p row with the
// default -1. For None both must match, which keeps the Pause and Help rows out of the result.
const KeyBinding& bindingOf(ProgramKey programKey, int code) {
    for (const KeyBinding& b : kKeyBindings)
        if (b.programKey == programKey && (programKey != ProgramKey::None || b.code == code)) return b;
    return kKeyBindings[0];  // every key the program names has its row (bindings test)
}

std::span<const ControlSummary> controlSummaries() { return kControlSummaries; }

}  // namespace screens
