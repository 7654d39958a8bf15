// What the program's screens draw with: the seam's cells, in the colour
// pairs the game's own panels use.
#pragma once

#include <string_view>

#include "platform/terminal.h"

namespace screens {

// A box of '#' in the panels' green with a blank inside, as the game draws its own.
void drawBox(int top, int left, int height, int width);
// `text` from (row, col) rightward in colour pair 0, bold or not; nothing
// runs on to the next row.
void drawText(int row, int col, std::string_view text, bool bold);
// The screen's last row (the picture's last the front end shows) blank in
// colour pair 0, then `text` in bold from its start.
void drawBottomLine(std::string_view text);

}  // namespace screens
