// The help shown over the game when the player presses ? or F1: the keys,
// summed up from the bindings, and a table of the nine units built from the
// catalogue.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace screens {

// At most 23 lines of at most 78 characters: with a frame, 80 x 25.
inline constexpr std::size_t kHelpLines = 23;
inline constexpr std::size_t kHelpWidth = 78;

std::vector<std::string> helpLines();

// The help framed on the whole screen, its first line in bold.
void drawHelp();

}  // namespace screens
