// The seam's calls (terminal.h), made once for every front end: the drawing
// goes into the canvas, the reads, the flushes and the sleeps to the key
// feed, the set-up is kept and handed to the front end in use, which opens,
// shows and closes its screen.
#include <cstdio>
#include <string_view>

#include "platform/canvas.h"
#include "platform/front_ends.h"
#include "platform/key_feed.h"
#include "platform/seam.h"
#include "platform/terminal.h"

namespace platform {
namespace {

ScreenSetUp setUp;
int lastSleep = 0;
std::int64_t totalSlept = 0;

// The front end hears of every set-up call, named as curses names it.
void told(std::string_view call) {
    if (const auto heard = frontEnd().setUp) heard(setUp, call);
}

}  // namespace

const ScreenSetUp& screenSetUp() { return setUp; }
int lastSleepMs() { return lastSleep; }
std::int64_t totalSleptMs() { return totalSlept; }
void beginTick() { keyFeed().beginTick(); }

void resetSeam() {
    setUp = ScreenSetUp{};
    lastSleep = 0;
    totalSlept = 0;
}

void initScreen() {
    if (const auto open = frontEnd().open) open(openSettings());
    blankCells(canvas::picture);
    canvas::opened();
    told("initscr");
}

void setNoDelay(bool on) {
    setUp.noDelay = on;
    told(on ? "nodelay 1" : "nodelay 0");
}

void setKeypad(bool on) {
    setUp.keypad = on;
    told(on ? "keypad 1" : "keypad 0");
}

void noEcho() {
    setUp.echo = false;
    told("noecho");
}

void noNewlineTranslation() {
    setUp.newlineTranslation = false;
    told("nonl");
}

void setCursorVisibility(int v) {
    setUp.cursor = v;
    char call[32];
    std::snprintf(call, sizeof call, "curs_set %d", v);
    told(call);
}

void startColour() {
    setUp.colour = true;
    told("start_color");
}

void initPair(int pair, Colour fg, Colour bg) {
    if (pair >= 0 && pair < kColourPairs) {
        setUp.pairs[pair] = {fg, bg};
        setUp.pairSet.set(static_cast<std::size_t>(pair));
    }
    char call[48];
    std::snprintf(call, sizeof call, "init_pair %d %d %d", pair, static_cast<int>(fg), static_cast<int>(bg));
    told(call);
}

void closeScreen() {
    told("endwin");
    if (const auto close = frontEnd().close) close();
}

int readKey() { return keyFeed().readKey(!setUp.noDelay); }
void flushInput() { keyFeed().flushInput(); }

void clearScreen() { blankCells(canvas::picture); }
void putCell(int row, int col, Cell c) { putCellAt(canvas::picture, row, col, c); }
void putCells(int row, int col, std::span<const Cell> cells) { putCellsAt(canvas::picture, row, col, cells); }
void putText(int row, int col, std::string_view text) { putTextAt(canvas::picture, row, col, text); }
void refreshScreen() { keyFeed().refresh(); }

void sleepMs(int ms) {
    lastSleep = ms;
    if (ms > 0) totalSlept += ms;
    keyFeed().sleepMs(ms);
}

}  // namespace platform
