// The help shown over the game when the player presses ? or F1, in two
// pages. The first: what the game is about, what the map's symbols are, a
// table of the nine units built from the catalogue (each by its map letter
// and name, with its shot), and the keys, summed up from the bindings. The
// second: what a new player would otherwise learn only by losing, with the
// rules' own numbers, and the viewer's keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace screens {

// At most 23 lines of at most 78 characters: with a frame, 80 x 25.
inline constexpr std::size_t kHelpLines = 23;
inline constexpr std::size_t kHelpWidth = 78;

// The first page's lines, and the second's. A game shared on a server
// (`sharedAt`, printable) has the second page end with where it is watched,
// the address whole, over as many lines as it takes, when the page has room
// for them.
std::vector<std::string> helpLines();
std::vector<std::string> helpMoreLines(std::string_view sharedAt = {});

// A page of the help framed on the whole screen, its first line in bold.
void drawHelp();
void drawHelpMore();
void drawHelpMore(std::string_view sharedAt);

}  // namespace screens
