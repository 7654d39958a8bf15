/*
 * Draws the pause panel and a one-line notice into a picture that the caller passes in, not onto
 * the screen itself. Both write cell by cell over what the picture holds and leave its other cells
 * alone, and neither reads the game record.
 */
#include "web/hold_screens.h"

#include <string>

#include "record/colour_pairs.h"

namespace web {
namespace {

using platform::Cell;
using platform::ScreenCells;

// The battlefield is rows 0..20, columns 0..39.
constexpr int kPanelTop = 7, kPanelLeft = 8, kPanelHeight = 7, kPanelWidth = 24;

void putTextIn(ScreenCells& picture, int row, int col, std::string_view text, bool bold) {
    for (char ch : text) platform::putCellAt(picture, row, col++, platform::cell(ch, bold ? platform::kBold : 0));
}

// A box of '#' in the panels' green with a blank inside, as the game draws its own.
void drawBox(ScreenCells& picture, int top, int left, int height, int width) {
    const Cell green = platform::colourPair(kPairGreen);
    for (int r = top; r < top + height; ++r)
        for (int c = left; c < left + width; ++c) {
            const bool edge = r == top || r == top + height - 1 || c == left || c == left + width - 1;
            platform::putCellAt(picture, r, c, platform::cell(edge ? '#' : ' ', green));
        }
}

}  // namespace

void drawPausePanel(ScreenCells& picture) {
    // Covers rows 7 to 13 and columns 8 to 31, the middle of the battlefield.
    drawBox(picture, kPanelTop, kPanelLeft, kPanelHeight, kPanelWidth);
    // Nine columns on each side centre the six letters in the width of 24.
    putTextIn(picture, kPanelTop + 1, kPanelLeft + 9, "Paused", true);
    putTextIn(picture, kPanelTop + 3, kPanelLeft + 4, "p   go on", false);
    putTextIn(picture, kPanelTop + 4, kPanelLeft + 4, "?   help", false);
    putTextIn(picture, kPanelTop + 5, kPanelLeft + 4, "q   quit", false);
}

void drawBottomNotice(ScreenCells& picture, std::string_view text) {
    const int row = platform::kScreenRows - 1;
    // Blanks the whole row first, so a shorter notice leaves nothing of a longer one behind.
    for (int c = 0; c < platform::kScreenCols; ++c) platform::putCellAt(picture, row, c, platform::cell(' '));
    putTextIn(picture, row, 0, text.substr(0, platform::kScreenCols), true);
}

}  // namespace web
