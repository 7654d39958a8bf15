#include "platform/screen_cells.h"

namespace platform {

void blankCells(ScreenCells& screen) {
    for (auto& row : screen.cells)
        for (Cell& c : row) c = cell(' ');
}

void putCellAt(ScreenCells& screen, int row, int col, Cell c) {
    if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
    screen.cells[row][col] = c;
}

void putTextAt(ScreenCells& screen, int row, int col, std::string_view text) {
    if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
    for (char ch : text) {
        screen.cells[row][col] = cell(ch);
        if (++col == kScreenCols) {
            col = 0;
            if (++row == kScreenRows) return;
        }
    }
}

}  // namespace platform
