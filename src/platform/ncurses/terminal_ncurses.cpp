// The terminal backend: ncurses for the screen and the keyboard, and, when
// built in, SDL2 gamepad buttons read alongside the keyboard.
#include <cstdlib>
#include <string_view>

#include "platform/ncurses/key_translation.h"
#include "platform/terminal.h"
#ifdef TENLANES_GAMEPAD
#include "platform/sdl/gamepad.h"
#endif

// Last, and without curses' function-like macros (clear, move, refresh, ...),
// which would rewrite ordinary C++ names.
#define NCURSES_NOMACROS
#include <curses.h>

namespace platform {
namespace {

bool noDelayOn = false;

// Esc cancels a placement at once instead of after curses' usual second.
constexpr int kEscapeDelayMs = 25;
// How often a waiting read looks at the pad while it waits for the keyboard.
constexpr int kPadPollMs = 50;

short cursesColour(Colour c) {
    switch (c) {
        case Colour::Black: return COLOR_BLACK;
        case Colour::Red: return COLOR_RED;
        case Colour::Green: return COLOR_GREEN;
        case Colour::Yellow: return COLOR_YELLOW;
        case Colour::Blue: return COLOR_BLUE;
        case Colour::Magenta: return COLOR_MAGENTA;
        case Colour::Cyan: return COLOR_CYAN;
        case Colour::White: return COLOR_WHITE;
    }
    return COLOR_WHITE;
}

int padKey() {
#ifdef TENLANES_GAMEPAD
    return gamepad::readKey();
#else
    return kNoKey;
#endif
}

int waitingRead() {
    // Keys from the pad and from the keyboard both end the wait; a resize
    // does not. wgetch shows what was drawn since the last refresh first.
#ifdef TENLANES_GAMEPAD
    wtimeout(stdscr, kPadPollMs);
#endif
    for (;;) {
        int key = padKey();
        if (key != kNoKey) return key;
        key = translateKey(wgetch(stdscr));
        if (key != kNoKey) return key;
    }
}

}  // namespace

void initScreen() {
#ifdef TENLANES_GAMEPAD
    // Before curses owns the terminal, so nothing SDL says lands on the screen.
    gamepad::start();
#endif
    initscr();
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscapeDelayMs);
}

void setNoDelay(bool on) {
    noDelayOn = on;
    nodelay(stdscr, on ? TRUE : FALSE);
}
void setKeypad(bool on) { keypad(stdscr, on ? TRUE : FALSE); }
void noEcho() { noecho(); }
void noNewlineTranslation() { nonl(); }
void setCursorVisibility(int v) { curs_set(v); }
void startColour() { start_color(); }
void initPair(int pair, Colour fg, Colour bg) {
    init_pair(static_cast<short>(pair), cursesColour(fg), cursesColour(bg));
}

void closeScreen() {
    endwin();
#ifdef TENLANES_GAMEPAD
    gamepad::stop();
#endif
}

int readKey() {
    if (!noDelayOn) return waitingRead();
    int key = padKey();
    if (key != kNoKey) return key;
    return translateKey(wgetch(stdscr));
}

void flushInput() {
    flushinp();
#ifdef TENLANES_GAMEPAD
    gamepad::flush();
#endif
}

// Every picture is rebuilt from a blank screen, but refresh then sends the
// terminal only the cells that changed: the same picture, for about a sixtieth
// of the bytes of repainting all 2000 cells every tick.
void clearScreen() { werase(stdscr); }

void putCell(int row, int col, Cell c) {
    chtype ch = static_cast<unsigned char>(cellChar(c)) | COLOR_PAIR(cellPair(c));
    if (cellBold(c)) ch |= A_BOLD;
    mvwaddch(stdscr, row, col, ch);
}

void putCells(int row, int col, std::span<const Cell> cells) {
    // One call per cell, so that each is placed where putCell would put it.
    for (std::size_t i = 0; i < cells.size(); ++i) putCell(row, col + static_cast<int>(i), cells[i]);
}

void putText(int row, int col, std::string_view text) {
    // Written as it is: never read as a format.
    mvwaddnstr(stdscr, row, col, text.data(), static_cast<int>(text.size()));
}

void refreshScreen() { wrefresh(stdscr); }
void sleepMs(int ms) { napms(ms); }

}  // namespace platform
