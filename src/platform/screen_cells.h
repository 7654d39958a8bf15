// A 25 x 80 picture of cells in memory, written with the rules of a curses
// screen: writes outside it are skipped, a run of cells stops at the end of
// its row, and text runs on to the next row after the last column and stops
// at the end of the screen. Both backends draw into one: the headless one
// shows it to tests, the terminal one copies it to the terminal, so nothing
// of the picture is lost when a window shrinks.
#pragma once

#include <span>
#include <string_view>

#include "platform/terminal.h"

namespace platform {

// Each cell as the game wrote it. The blank is the all-zero cell, a NUL in
// pair 0, which shows as a space: clearing is one memset.
struct ScreenCells {
    Cell cells[kScreenRows][kScreenCols];
};

// The character a cell shows: a NUL shows as a blank.
constexpr char shownChar(Cell c) { return cellChar(c) == '\0' ? ' ' : cellChar(c); }

// Every cell a blank in colour pair 0.
void blankCells(ScreenCells& screen);
void putCellAt(ScreenCells& screen, int row, int col, Cell c);
void putCellsAt(ScreenCells& screen, int row, int col, std::span<const Cell> cells);
// Each character in colour pair 0, without bold.
void putTextAt(ScreenCells& screen, int row, int col, std::string_view text);

}  // namespace platform
