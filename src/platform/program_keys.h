// The keys the program answers itself, for every front end alike. Two of
// them never reach the game (pause, help); the others are the game's own
// codes, which mean something else to the program while the game is held
// (the pause panel, the help's pages) or while a recording is watched (the
// viewer's keys). Going by the game's codes, every keyboard and every pad
// steers a recording the same way, with no key table of its own.
#pragma once

#include <cstddef>

#include "platform/key_codes.h"

namespace platform {

enum class ProgramKey {
    None,
    Pause,        // holds the game: p, P, a pad's Start, a hidden tab, a lost focus
    Help,         // holds the game and shows the help: ?, F1
    NextPage,     // the help: its next page
    LastPage,     // the help: back a page
    GoOnOrPause,  // watching: pause the recording, and go on
    Faster,       // watching: the pace doubled
    Slower,       // watching: the pace halved
    Stop,         // watching: the run ends (as the quit key ends it on the pause panel)
    // The window has its focus again, the tab is shown again (it comes by
    // itself): a player held away is back at the pause panel. Nothing else.
    Back,
};

// What a key of the game means to the program while the game is held or a
// recording is watched.
struct ProgramAnswer {
    int code;  // the game's code that asks for it
    ProgramKey answer;
};

// While a recording is watched. The pause key pauses and goes on too.
inline constexpr ProgramAnswer kViewerAnswers[] = {
    {key::Build, ProgramKey::GoOnOrPause},
    {key::Faster, ProgramKey::Faster},
    {key::Slower, ProgramKey::Slower},
    {key::Quit, ProgramKey::Stop},
};

// While the help stands: the next page, back a page; any other key goes
// back to the pause panel.
inline constexpr ProgramAnswer kHelpAnswers[] = {
    {key::Right, ProgramKey::NextPage},
    {key::Left, ProgramKey::LastPage},
};

// The answer of `table` to a key of the game's `code`; None when it has none.
template <std::size_t N>
constexpr ProgramKey answerTo(const ProgramAnswer (&table)[N], int code) {
    for (const ProgramAnswer& a : table)
        if (a.code == code) return a.answer;
    return ProgramKey::None;
}

}  // namespace platform
