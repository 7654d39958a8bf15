// The colours of the window: the classic 16-colour palette of a PC text
// console, eight colours and their bright variants, as 0xRRGGBB.
//   black   000000 / 555555    red     aa0000 / ff5555
//   green   00aa00 / 55ff55    yellow  aa5500 / ffff55   (dark yellow is brown)
//   blue    0000aa / 5555ff    magenta aa00aa / ff55ff
//   cyan    00aaaa / 55ffff    white   aaaaaa / ffffff
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace platform::window {

std::uint32_t paletteColour(Colour colour, bool bright);

// The colour pairs as the game set them with initPair; pair 0 is white on
// black until then, as in curses.
extern PairColours pairColours[kColourPairs];

// The key-hint line's colour: the quiet grey of a dim line.
inline constexpr std::uint32_t kHintColour = 0x808080;

}  // namespace platform::window
