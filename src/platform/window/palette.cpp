#include "palette.h"  // the window's own, not published

#include "platform/window/window.h"

namespace platform::window {

PairColours pairColours[kColourPairs];

std::uint32_t paletteColour(Colour colour, bool bright) {
    // In the order of the Colour enumeration: black, red, green, yellow,
    // blue, magenta, cyan, white.
    static constexpr std::uint32_t normal[] = {0x000000, 0xaa0000, 0x00aa00, 0xaa5500,
                                               0x0000aa, 0xaa00aa, 0x00aaaa, 0xaaaaaa};
    static constexpr std::uint32_t brightened[] = {0x555555, 0xff5555, 0x55ff55, 0xffff55,
                                                   0x5555ff, 0xff55ff, 0x55ffff, 0xffffff};
    const auto index = static_cast<std::size_t>(colour) & 7;
    return bright ? brightened[index] : normal[index];
}

std::uint32_t foregroundOf(std::uint32_t c) {
    return paletteColour(pairColours[cellPair(c)].fg, cellBold(c));
}

std::uint32_t backgroundOf(std::uint32_t c) { return paletteColour(pairColours[cellPair(c)].bg, false); }

}  // namespace platform::window
