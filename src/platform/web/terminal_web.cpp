// The web backend: the picture goes to the page's script, which draws it as
// a grid of text; keys come from the page's script through a queue; sleeps
// and waiting reads give the browser its turn (emscripten_sleep, made
// resumable by Asyncify), so the game's blocking loops never block the page.
#include <emscripten.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/key_codes.h"
#include "platform/key_feed.h"
#include "platform/key_script_queue.h"
#include "platform/program_screens.h"
#include "platform/screen_cells.h"
#include "platform/terminal.h"
#include "platform/web/browser_keys.h"
#include "platform/web/page.h"

// The page's script draws the cells (25 x 80, row by row) and learns the
// colour pairs; see the page's tenlanes-page.js.
EM_JS(void, tenlanes_present, (const void* cells), {
    Module.tenlanesPage.present(HEAPU32.subarray(cells >> 2, (cells >> 2) + 25 * 80));
});
EM_JS(void, tenlanes_colour_pair, (int pair, int fg, int bg), { Module.tenlanesPage.colourPair(pair, fg, bg); });
// The line of keys a taller terminal shows under the picture: the page's
// status line.
EM_JS(void, tenlanes_hint, (const char* text), { Module.tenlanesPage.hint(UTF8ToString(text)); });

namespace platform {
namespace {

using browser::BrowserKey;

// How often a waiting read looks at the queue, in milliseconds.
constexpr int kWakeMs = 20;
// Keys pressed faster than the game reads them wait; beyond this many the
// newest are dropped, as a terminal's input queue would fill.
constexpr std::size_t kMaxWaitingKeys = 256;

ScreenCells picture;
// What a program's screen draws; a cell left 0 shows the picture under it.
ScreenCells overlayCells;
// Where the seam's drawing calls write: the picture, or while a program's
// screen is drawn, its layer.
ScreenCells* drawTarget = &picture;
ProgramScreens screens;
std::deque<BrowserKey> waiting;
bool noDelay = false;
bool holdAsked = false;  // the tab went hidden: hold at the next read
bool holding = false;
// The program's screen over the picture while one stands; none when empty.
std::function<void()> overlay;

page::RunOver quitFromHold;
page::RunOver afterRecording;

void present(const ScreenCells& cells) { tenlanes_present(&cells.cells[0][0]); }

// The picture with a program's screen over it, drawn through the seam into
// a layer of its own; the picture stays as the game drew it.
void showWith(const std::function<void()>& draw) {
    blankCells(overlayCells);
    drawTarget = &overlayCells;
    if (draw) draw();
    drawTarget = &picture;
    ScreenCells shown = picture;
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenCols; ++c)
            if (overlayCells.cells[r][c] != 0) shown.cells[r][c] = overlayCells.cells[r][c];
    present(shown);
}

BrowserKey nextKey() {
    if (holdAsked && !holding) {
        holdAsked = false;
        return {kNoKey, ProgramKey::Pause};
    }
    if (waiting.empty()) return {};
    const BrowserKey key = waiting.front();
    waiting.pop_front();
    return key;
}

// The next key or hold key, however long it takes.
BrowserKey waitForAnyKey() {
    for (;;) {
        const BrowserKey key = nextKey();
        if (key.code != kNoKey || key.hold != ProgramKey::None) return key;
        emscripten_sleep(kWakeMs);
    }
}

// The browser's keys for the key feed. A read that waits looks at the
// queue, and gives the browser its turn when nothing waits.
FedKey fedKey(bool wait) {
    const BrowserKey key = nextKey();
    FedKey fed;
    fed.code = key.code;
    fed.hold = key.hold;
    fed.came = key.code != kNoKey || key.hold != ProgramKey::None;
    if (!fed.came && wait) emscripten_sleep(kWakeMs);
    return fed;
}

void nothingToCheck() {}
const ProgramScreens& programScreens() { return screens; }
void showPicture() { showWith(overlay); }
void setOverlay(std::function<void()> draw) { overlay = std::move(draw); }
// The page has no catch-up, which alone shows a screen by itself.
void showAlone(const std::function<void()>& draw) {
    blankCells(overlayCells);
    drawTarget = &overlayCells;
    if (draw) draw();
    drawTarget = &picture;
    present(overlayCells);
}

// Even a pause of 0 ms gives the browser its turn, so that a game played at
// full speed still draws and hears its keys; a watched recording's sleeps
// hear the viewer every step.
void sleepInSteps(int ms, const std::function<void()>& eachStep) {
    if (!eachStep) {
        emscripten_sleep(std::max(ms, 0));
        return;
    }
    for (int left = ms; left > 0; left -= kWakeMs) {
        emscripten_sleep(std::min(left, kWakeMs));
        eachStep();
    }
    emscripten_sleep(0);
}

// Keys that pause are not the game's to drop: they still hold it.
void dropTyped() {
    std::erase_if(waiting, [](const BrowserKey& k) { return k.hold == ProgramKey::None; });
}

// While a hold stands, a tab that goes hidden asks for nothing more; once
// play goes on the tab is shown again.
void hold(bool on) {
    holding = on;
    if (!on) holdAsked = false;
}

// The game cannot be left on its own way: the program's quit ends the run
// and never returns. Without one the key does nothing.
void endRun(FeedEnd) {
    if (quitFromHold) quitFromHold();
}

[[noreturn]] void endAfterRecording() {
    if (afterRecording) afterRecording();
    for (;;) emscripten_sleep(1000);
}

constexpr FeedCalls kCalls{
    .checkEnded = nothingToCheck,
    .holdFirst = nothingToCheck,
    .nextKey = fedKey,
    .screens = programScreens,
    .showPicture = showPicture,
    .repaintPicture = showPicture,
    .setOverlay = setOverlay,
    .showAlone = showAlone,
    .sleepInSteps = sleepInSteps,
    .dropTyped = dropTyped,
    .holding = hold,
    .endRun = endRun,
    .endAfterRecording = endAfterRecording,
};

// q while watching goes to the end-of-recording notice; a sleep hears the
// viewer before it starts.
KeyFeed feed(kCalls, FeedSettings{.viewerQuitShowsEnd = true, .viewerBeforeSleep = true});

void queueKey(BrowserKey key) {
    if (key.code == kNoKey && key.hold == ProgramKey::None) return;
    if (waiting.size() < kMaxWaitingKeys) waiting.push_back(key);
}

}  // namespace

void initScreen() { blankCells(picture); }
void setNoDelay(bool on) { noDelay = on; }
void setKeypad(bool) {}
void noEcho() {}
void noNewlineTranslation() {}
void setCursorVisibility(int) {}
void startColour() {}
void initPair(int pair, Colour fg, Colour bg) {
    tenlanes_colour_pair(pair, static_cast<int>(fg), static_cast<int>(bg));
}
void closeScreen() { present(picture); }

int readKey() { return feed.readKey(!noDelay); }
void flushInput() { feed.flushInput(); }

void clearScreen() { blankCells(*drawTarget); }
void putCell(int row, int col, Cell c) { putCellAt(*drawTarget, row, col, c); }
void putCells(int row, int col, std::span<const Cell> cells) { putCellsAt(*drawTarget, row, col, cells); }
void putText(int row, int col, std::string_view text) { putTextAt(*drawTarget, row, col, text); }

void setProgramScreens(ProgramScreens s) {
    screens = std::move(s);
    tenlanes_hint(screens.hint.c_str());
}
void refreshScreen() { present(picture); }

void sleepMs(int ms) { feed.sleepMs(ms); }

namespace page {

void setKeyObserver(KeyObserver o) { feed.setKeyObserver(std::move(o)); }
long readsMadeSoFar() { return feed.readsMadeSoFar(); }
void setQuitFromHold(RunOver quit) { quitFromHold = std::move(quit); }
void setAfterRecording(RunOver then) { afterRecording = std::move(then); }

// Without a last read, the recording ends at its last key.
void watchRecording(std::vector<KeyEvent> events, long last) {
    if (last < 0) {
        last = 0;
        for (const KeyEvent& e : events) last = std::max(last, e.read);
    }
    feed.watchRecording(std::move(events), last);
}

void showPicture() { present(picture); }
void showPictureWith(const std::function<void()>& draw) { showWith(draw); }

int waitForPlayerKey() {
    for (;;) {
        const BrowserKey key = waitForAnyKey();
        if (key.code != kNoKey) return key.code;
    }
}

}  // namespace page
}  // namespace platform

// Called by the page's script. Each gives 1 when the key is the game's or
// the page's (so the browser should not act on it too), 0 otherwise.
extern "C" {

EMSCRIPTEN_KEEPALIVE int tenlanes_key(const char* name, int ctrl) {
    const platform::browser::BrowserKey key = platform::browser::keyFromName(name, ctrl != 0);
    platform::queueKey(key);
    return key.code != platform::kNoKey || key.hold != platform::ProgramKey::None;
}

EMSCRIPTEN_KEEPALIVE int tenlanes_pad_button(int standardMapping, int button) {
    const platform::browser::BrowserKey key = platform::browser::keyFromPadButton(standardMapping != 0, button);
    platform::queueKey(key);
    return key.code != platform::kNoKey || key.hold != platform::ProgramKey::None;
}

EMSCRIPTEN_KEEPALIVE void tenlanes_tab_hidden() { platform::holdAsked = true; }

}  // extern "C"
