// How a cell of the picture is shown when colour is turned off (NO_COLOR):
// the game's colours become attributes, so that enemies, frozen enemies,
// units, shots, the placement cursor and the flashes still look different
// from one another and from the terrain.
//
//   enemies (green, bold)            bold
//   frozen enemies (cyan, bold)      bold, underlined
//   cursor, hit and freeze flashes   reverse (blue)
//   blast flashes (red)              reverse
//   walls, dividers, panels (green)  dim
//   units, shots, text, gates        plain (white, as in colour)
//   the yellow border rows           plain
// A blank shows no attribute, whatever its colour: a lane stays an empty
// black cell.
#pragma once

#include "platform/terminal.h"

namespace platform {

struct CellLook {
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    bool dim = false;

    friend bool operator==(const CellLook&, const CellLook&) = default;
};

CellLook colourlessLook(Cell c);

}  // namespace platform
