// The headless backend: a 25 x 80 screen of cells in memory, keys from a
// queue and a script, and sleeps that return at once.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "platform/headless/headless.h"
#include "platform/terminal.h"

namespace platform {
namespace {

using headless::KeyEvent;
using headless::ScreenCell;

struct HeadlessTerminal {
    // Each cell in two planes of plain numbers: its character, and its colour
    // pair with the bold flag above it (bits 8..16 of the cell). A picture
    // is printed from them many cells at a time.
    char chars[kScreenRows][kScreenCols];
    std::uint16_t looks[kScreenRows][kScreenCols];
    std::deque<int> waiting;
    std::vector<KeyEvent> script;
    std::size_t nextEvent = 0;
    long clock = 0;
    bool tickReadPending = false;
    bool noDelay = false;
    int lastSleep = 0;
    std::function<void()> frameHook;
    std::vector<std::string> log;
};

HeadlessTerminal term;

std::uint16_t lookOf(Cell c) { return static_cast<std::uint16_t>((c >> 8) & 0x1ff); }

void setCell(int row, int col, Cell c) {
    term.chars[row][col] = cellChar(c);
    term.looks[row][col] = lookOf(c);
}

void blankScreen() {
    std::memset(term.chars, ' ', sizeof term.chars);
    std::memset(term.looks, 0, sizeof term.looks);
}

// Queues the keys of every event due at or before read number `read`.
void queueEventsUpTo(long read) {
    while (term.nextEvent < term.script.size() && term.script[term.nextEvent].read <= read)
        term.waiting.push_back(term.script[term.nextEvent++].code);
}

bool scriptSpent() { return term.nextEvent >= term.script.size(); }

int takeOldest() {
    int key = term.waiting.front();
    term.waiting.pop_front();
    return key;
}

void showFrame() {
    if (term.frameHook) term.frameHook();
}

int waitingRead() {
    showFrame();
    long read = term.clock + 1;
    queueEventsUpTo(read);
    if (term.waiting.empty()) {
        if (scriptSpent()) throw headless::InputExhausted{};
        read = term.script[term.nextEvent].read;  // nothing happens until the next key
        queueEventsUpTo(read);
    }
    term.clock = read;
    return takeOldest();
}

int noDelayRead() {
    bool placementRead = !term.tickReadPending;
    term.tickReadPending = false;
    long read = term.clock + 1;
    queueEventsUpTo(read);
    // A placement pass only ends on a key: with none left to come it would
    // spin for ever.
    if (placementRead && term.waiting.empty() && scriptSpent()) throw headless::InputExhausted{};
    term.clock = read;
    return term.waiting.empty() ? kNoKey : takeOldest();
}

void logCall(std::string call) { term.log.push_back(std::move(call)); }

}  // namespace

void initScreen() {
    blankScreen();
    logCall("initscr");
}
void setNoDelay(bool on) {
    term.noDelay = on;
    logCall(on ? "nodelay 1" : "nodelay 0");
}
void setKeypad(bool on) { logCall(on ? "keypad 1" : "keypad 0"); }
void noEcho() { logCall("noecho"); }
void noNewlineTranslation() { logCall("nonl"); }
void setCursorVisibility(int v) { logCall("curs_set " + std::to_string(v)); }
void startColour() { logCall("start_color"); }
void initPair(int pair, Colour fg, Colour bg) {
    logCall("init_pair " + std::to_string(pair) + " " + std::to_string(static_cast<int>(fg)) + " " +
            std::to_string(static_cast<int>(bg)));
}
void closeScreen() { logCall("endwin"); }

int readKey() { return term.noDelay ? noDelayRead() : waitingRead(); }

void flushInput() { term.waiting.clear(); }

void clearScreen() { blankScreen(); }

void putCell(int row, int col, Cell c) {
    if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
    setCell(row, col, c);
}

void putCells(int row, int col, std::span<const Cell> cells) {
    if (row < 0 || row >= kScreenRows) return;
    const int first = std::max(col, 0);
    const int end = static_cast<int>(std::min<long>(kScreenCols, long{col} + static_cast<long>(cells.size())));
    for (int c = first; c < end; ++c) setCell(row, c, cells[c - col]);
}

void putText(int row, int col, std::string_view text) {
    if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
    for (char ch : text) {
        setCell(row, col, cell(ch));
        if (++col == kScreenCols) {
            col = 0;
            if (++row == kScreenRows) return;
        }
    }
}

void refreshScreen() { showFrame(); }

void sleepMs(int ms) { term.lastSleep = ms; }

namespace headless {

ScreenCell cellAt(int row, int col) {
    const std::uint16_t look = term.looks[row][col];
    return ScreenCell{term.chars[row][col], static_cast<std::uint8_t>(look & 0xff), (look >> 8) != 0};
}

// Both work without branches on copies that nothing else can alias, so that
// the compiler does many cells at a time: the simulator prints them for
// every picture.
void writeRowText(int row, char* out) {
    std::array<char, kScreenCols> text;
    std::memcpy(text.data(), term.chars[row], sizeof text);
    for (char& ch : text) ch = static_cast<char>(ch | (ch == '\0' ? ' ' : 0));  // a NUL shows as a blank
    std::memcpy(out, text.data(), sizeof text);
}

void writeRowAttributes(int row, char* out) {
    std::array<std::uint16_t, kScreenCols> looks;
    std::memcpy(looks.data(), term.looks[row], sizeof looks);
    std::array<char, kScreenCols> codes;
    for (int c = 0; c < kScreenCols; ++c) {
        const unsigned pair = looks[c] & 0xff, bold = looks[c] >> 8;
        codes[c] = static_cast<char>('0' + pair + bold * ('a' - '0'));
    }
    std::memcpy(out, codes.data(), sizeof codes);
}

std::string rowText(int row) {
    std::string out(kScreenCols, ' ');
    writeRowText(row, out.data());
    return out;
}

std::string rowAttributes(int row) {
    std::string out(kScreenCols, '0');
    writeRowAttributes(row, out.data());
    return out;
}

void reset() { term = HeadlessTerminal{}; blankScreen(); }

void setScript(std::vector<KeyEvent> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.read < b.read; });
    term.script = std::move(events);
    term.nextEvent = 0;
}

void pushKey(int code) { term.waiting.push_back(code); }
int waitingKeys() { return static_cast<int>(term.waiting.size()); }
long readClock() { return term.clock; }
void beginTick() { term.tickReadPending = true; }
void setFrameHook(std::function<void()> hook) { term.frameHook = std::move(hook); }
bool noDelay() { return term.noDelay; }
int lastSleepMs() { return term.lastSleep; }
const std::vector<std::string>& callLog() { return term.log; }

}  // namespace headless
}  // namespace platform
