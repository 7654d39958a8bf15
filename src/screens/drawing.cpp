/*
 * Builds each row in an array one screen wide and hands it to the seam's putCells, so no row is
 * longer than kScreenCols cells. drawBottomLine goes through drawText twice.
 */
#include "screens/drawing.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/program_screens.h"
#include "state/colour_pairs.h"

namespace screens {

using platform::Cell;

void drawBox(int top, int left, int height, int width) {
    const Cell edge = platform::cell('#', platform::colourPair(kPairGreen));
    const Cell inside = platform::cell(' ', platform::colourPair(kPairGreen));
    std::array<Cell, platform::kScreenCols> row;
    // Keeps the fill inside the row's array. The width must be at least 1, as row[width - 1] is
    // written for the right edge.
    width = std::min(width, platform::kScreenCols);
    for (int r = top; r < top + height; ++r) {
        const bool topOrBottom = r == top || r == top + height - 1;
        std::fill_n(row.begin(), width, topOrBottom ? edge : inside);
        row[0] = row[width - 1] = edge;
        platform::putCells(r, left, std::span(row).first(width));
    }
}

void drawText(int row, int col, std::string_view text, bool bold) {
    std::array<Cell, platform::kScreenCols> cells;
    const std::size_t n = std::min(text.size(), cells.size());
    for (std::size_t i = 0; i < n; ++i) cells[i] = platform::cell(text[i], bold ? platform::kBold : 0);
    platform::putCells(row, col, std::span(cells).first(n));
}

void drawBottomLine(std::string_view text) {
    const int row = platform::lastShownRow();
    // Blanked over the full width first, or a shorter text would leave the end of the earlier one
    // standing.
    drawText(row, 0, std::string(platform::kScreenCols, ' '), false);
    drawText(row, 0, text, true);
}

}  // namespace screens
