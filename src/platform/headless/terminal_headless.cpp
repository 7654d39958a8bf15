// The headless backend: a 25 x 80 screen of cells in memory, keys from a
// queue and a script, and sleeps that return at once.
#include <algorithm>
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
    ScreenCell cells[kScreenRows][kScreenCols];
    std::deque<int> waiting;
    std::vector<KeyEvent> script;
    std::size_t nextEvent = 0;
    long clock = 0;
    long idlePlacementPasses = 0;  // placement passes in a row without a key
    bool tickReadPending = false;
    bool noDelay = false;
    int lastSleep = 0;
    std::function<void()> frameHook;
    std::vector<std::string> log;
};

HeadlessTerminal term;

void blankScreen() {
    for (auto& row : term.cells)
        for (auto& c : row) c = ScreenCell{' ', 0, false};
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
    // spin for ever, and with the next one far ahead for hours.
    if (placementRead && term.waiting.empty()) {
        if (scriptSpent()) throw headless::InputExhausted{};
        if (term.idlePlacementPasses == headless::kMaxIdlePlacementPasses) throw headless::PlacementIdle{};
        ++term.idlePlacementPasses;
    } else if (placementRead) {
        term.idlePlacementPasses = 0;
    }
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
    term.cells[row][col] = ScreenCell{cellChar(c), static_cast<std::uint8_t>(cellPair(c)), cellBold(c)};
}

void putText(int row, int col, std::string_view text) {
    if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return;
    for (char ch : text) {
        term.cells[row][col] = ScreenCell{ch, 0, false};
        if (++col == kScreenCols) {
            col = 0;
            if (++row == kScreenRows) return;
        }
    }
}

void refreshScreen() { showFrame(); }

void sleepMs(int ms) { term.lastSleep = ms; }

namespace headless {

const ScreenCell& cellAt(int row, int col) { return term.cells[row][col]; }

std::string rowText(int row) {
    std::string out(kScreenCols, ' ');
    for (int c = 0; c < kScreenCols; ++c) {
        char ch = term.cells[row][c].ch;
        out[c] = ch == '\0' ? ' ' : ch;
    }
    return out;
}

std::string rowAttributes(int row) {
    std::string out(kScreenCols, '0');
    for (int c = 0; c < kScreenCols; ++c) {
        const ScreenCell& cell = term.cells[row][c];
        out[c] = static_cast<char>((cell.bold ? 'a' : '0') + cell.pair);
    }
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
