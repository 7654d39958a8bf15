// The quiet line a terminal taller than the picture shows under it: the
// keys that the picture's own help line does not name.
#pragma once

#include <string>
#include <string_view>

#include "platform/program_screens.h"

namespace screens {

// What a hint names: the keyboard's keys, or the pad's buttons as the
// page's touch screen labels them (where there is no keyboard).
enum class HintControls { Keyboard, TouchButtons };

// "? help  p pause  q quit" from the bindings; while watching a recording,
// the viewer's keys. A game shared on a server adds where it can be watched
// (`sharedAt`, printable) when the line still fits the picture's width;
// else that alone, and the keys alone when even that does not fit: an
// address cut short is no address.
std::string hintLine(bool watching, std::string_view sharedAt = {},
                     HintControls controls = HintControls::Keyboard);

// Watching a game as it is played: the viewer's keys and what the player is
// doing (the bottom row's notice, livePlayerText), by the same rule as a
// shared game's address; the keys alone while the player simply plays.
std::string liveHintLine(const platform::LiveSituation& situation,
                         HintControls controls = HintControls::Keyboard);

}  // namespace screens
