// The one seam between the game and the machine it runs on: a text screen of
// cells, one key code per read, and a sleep. The game calls nothing else.
//
// Two backends implement it and one of them is chosen at link time:
//   ncurses   (terminal_ncurses.cpp) for play in a terminal, with gamepad
//             buttons through SDL2 when built in;
//   headless  (terminal_headless.cpp) for tests and the simulator.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform {

// What a key read gives when no key is waiting. Distinct from key code 0.
inline constexpr int kNoKey = -1;

// The eight colours of a curses screen, by name.
enum class Colour : std::uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

// A screen cell: the character in bits 0..7, the colour pair in bits 8..15
// and the bold flag in bit 16, the way curses packs a chtype.
using Cell = std::uint32_t;
inline constexpr Cell kBold = 1u << 16;

constexpr Cell colourPair(int pair) { return static_cast<Cell>(pair & 0xff) << 8; }
constexpr Cell cell(char ch, Cell attributes = 0) {
    return static_cast<Cell>(static_cast<unsigned char>(ch)) | attributes;
}
constexpr char cellChar(Cell c) { return static_cast<char>(c & 0xff); }
constexpr int cellPair(Cell c) { return static_cast<int>((c >> 8) & 0xff); }
constexpr bool cellBold(Cell c) { return (c & kBold) != 0; }

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// Screen set-up, in the order the game calls them at start-up.
void initScreen();                 // initscr
void setNoDelay(bool on);          // nodelay(stdscr, on): reads return at once when on
void setKeypad(bool on);           // keypad(stdscr, on)
void noEcho();                     // noecho
void noNewlineTranslation();       // nonl: Enter arrives as 13, not 10
void setCursorVisibility(int v);   // curs_set
void startColour();                // start_color
void initPair(int pair, Colour fg, Colour bg);  // init_pair
void closeScreen();                // endwin

// Input. readKey gives one key code of the game's table, or kNoKey; with
// no-delay off it waits for a key and shows what was drawn since the last
// refresh first. A backend may end the run inside readKey or sleepMs by
// throwing an exception of its own (the terminal backend does on a signal or
// a lost terminal); the game lets it pass to the program.
int readKey();                     // getch
void flushInput();                 // flushinp: drop every waiting key

// Output. Writes outside the screen are skipped; text runs on to the next row
// after the last column and stops at the end of the screen. Text is written
// as it is, never read as a format.
void clearScreen();                // clear
void putCell(int row, int col, Cell c);               // mvaddch
// The cells side by side from (row, col) rightward, each as putCell would
// write it; nothing runs on to the next row.
void putCells(int row, int col, std::span<const Cell> cells);  // mvaddchnstr
void putText(int row, int col, std::string_view text);  // mvprintw(row, col, "%s", text)
void refreshScreen();              // refresh
void sleepMs(int ms);              // napms

// The blocking wait of the modal messages: no-delay off, one read, no-delay
// on again. The key is discarded.
void waitForKey();

}  // namespace platform
