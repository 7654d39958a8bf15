/*
 * Clips writes to the fixed cell array before touching memory, so callers may pass a position off
 * the screen. A single cell or a text that starts outside is dropped whole, while a run of cells
 * loses just the part that overhangs the left or right edge.
 */
#include "platform/screen_cells.h"

#include <algorithm>
#include <cstring>

namespace platform {

void blankCells(ScreenCells& screen) { std::memset(screen.cells, 0, sizeof screen.cells); }

void putCellAt(ScreenCells& screen, int row, int col, Cell c) {
    if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
    screen.cells[row][col] = c;
}

void putCellsAt(ScreenCells& screen, int row, int col, std::span<const Cell> cells) {
    if (row < 0 || row >= kScreenRows) return;
    // With col -2 and five cells, first is 0 and end is 3: cells 2 to 4 land in columns 0 to 2. A
    // run that is empty or wholly off one side gives first >= end and copies nothing.
    const int first = std::max(col, 0);
    const int end = static_cast<int>(std::min<long>(kScreenCols, long{col} + static_cast<long>(cells.size())));
    if (first < end) std::copy(cells.begin() + (first - col), cells.begin() + (end - col), &screen.cells[row][first]);
}

void putTextAt(ScreenCells& screen, int row, int col, std::string_view text) {
    if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
    // As much of the text as the row holds, then on at the start of the next.
    while (!text.empty()) {
        // From column 78, "abcde" puts two characters here and three at the start of the next row.
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(kScreenCols - col));
        Cell* out = &screen.cells[row][col];
        for (std::size_t i = 0; i < n; ++i) out[i] = cell(text[i]);
        text.remove_prefix(n);
        col += static_cast<int>(n);
        if (col == kScreenCols) {
            col = 0;
            if (++row == kScreenRows) return;
        }
    }
}

}  // namespace platform
