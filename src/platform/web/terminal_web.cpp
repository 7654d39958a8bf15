// The web backend: the picture goes to the page's script, which draws it as
// a grid of text; keys come from the page's script through a queue; sleeps
// and waiting reads give the browser its turn (emscripten_sleep, made
// resumable by Asyncify), so the game's blocking loops never block the page.
#include <emscripten.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/key_codes.h"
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

namespace platform {
namespace {

using browser::BrowserKey;
using browser::HoldKey;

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
long readsMade = 0;

page::KeyObserver observer;
page::RunOver quitFromHold;
page::RunOver afterRecording;

enum class Input { Player, Watching };
Input input = Input::Player;
KeyScriptQueue recording;
long lastRead = -1;
int paceShift = 0;  // watching: the game's pace times 2^paceShift
constexpr int kMaxPaceShift = 4;
constexpr int kMessageMs = 1500;  // a message stands this long before its recorded key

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
        return {kNoKey, HoldKey::Pause};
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
        if (key.code != kNoKey || key.hold != HoldKey::None) return key;
        emscripten_sleep(kWakeMs);
    }
}

// The game stands with the pause panel (or the help first) over it until
// the player goes on; q quits from the panel.
void hold(bool help) {
    holding = true;
    for (;;) {
        showWith(help ? screens.help : screens.paused);
        const BrowserKey key = waitForAnyKey();
        if (help) {
            help = false;  // any key goes back to the panel
        } else if (key.hold == HoldKey::Pause) {
            break;
        } else if (key.hold == HoldKey::Help) {
            help = true;
        } else if (key.code == key::Quit && quitFromHold) {
            quitFromHold();  // never returns
        }
    }
    holding = false;
    holdAsked = false;  // the tab is shown again: the player has gone on
    present(picture);
}

int made(long number, int key) {
    readsMade = number;
    if (key != kNoKey && observer) observer(number, key);
    return key;
}

int playerRead(bool wait) {
    if (wait) present(picture);
    for (;;) {
        const BrowserKey key = nextKey();
        if (key.hold != HoldKey::None) {
            hold(key.hold == HoldKey::Help);
            if (!wait) return kNoKey;
            continue;
        }
        if (!wait || key.code != kNoKey) return key.code;
        emscripten_sleep(kWakeMs);
    }
}

[[noreturn]] void endOfRecording() {
    showWith(screens.endOfRecording);
    waitForAnyKey();
    if (afterRecording) afterRecording();
    for (;;) emscripten_sleep(1000);
}

void pauseWatching();

// The viewer's keys: Space (or Enter, or p) pauses and goes on, + and -
// double and halve the pace, q stops; the others are dropped.
void answerViewer() {
    for (;;) {
        const BrowserKey key = nextKey();
        if (key.code == kNoKey && key.hold == HoldKey::None) return;
        if (key.code == key::Build || key.hold == HoldKey::Pause) {
            pauseWatching();
        } else if (key.code == key::Faster) {
            paceShift = std::min(paceShift + 1, kMaxPaceShift);
        } else if (key.code == key::Slower) {
            paceShift = std::max(paceShift - 1, -kMaxPaceShift);
        } else if (key.code == key::Quit) {
            endOfRecording();
        }
    }
}

void pauseWatching() {
    holding = true;
    showWith(screens.replayPaused);
    for (;;) {
        const BrowserKey key = waitForAnyKey();
        if (key.code == key::Build || key.hold == HoldKey::Pause) break;
        if (key.code == key::Quit) endOfRecording();
    }
    holding = false;
    holdAsked = false;
    present(picture);
}

int scaledMs(int ms) { return paceShift >= 0 ? ms >> paceShift : ms << -paceShift; }

void sleepWatching(int ms) {
    answerViewer();
    for (int left = scaledMs(ms); left > 0; left -= kWakeMs) {
        emscripten_sleep(std::min(left, kWakeMs));
        answerViewer();
    }
    emscripten_sleep(0);
}

int watchRead(bool wait) {
    if (lastRead >= 0 && recording.clock() + 1 > lastRead) endOfRecording();
    answerViewer();
    if (!wait) {
        const int key = recording.readNow();
        return made(recording.clock(), key);
    }
    present(picture);
    sleepWatching(kMessageMs);
    int key = kNoKey;
    if (!recording.readWaiting(key) || (lastRead >= 0 && recording.clock() > lastRead)) endOfRecording();
    return made(recording.clock(), key);
}

void queueKey(BrowserKey key) {
    if (key.code == kNoKey && key.hold == HoldKey::None) return;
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

int readKey() {
    if (input == Input::Watching) return watchRead(!noDelay);
    return made(readsMade + 1, playerRead(!noDelay));
}

void flushInput() {
    if (input == Input::Watching) {
        recording.flush();  // the recording's keys, as the game drops the player's
        return;
    }
    // Keys that pause are not the game's to drop: they still hold it.
    std::erase_if(waiting, [](const BrowserKey& k) { return k.hold == HoldKey::None; });
}

void clearScreen() { blankCells(*drawTarget); }
void putCell(int row, int col, Cell c) { putCellAt(*drawTarget, row, col, c); }
void putCells(int row, int col, std::span<const Cell> cells) { putCellsAt(*drawTarget, row, col, cells); }
void putText(int row, int col, std::string_view text) { putTextAt(*drawTarget, row, col, text); }

void setProgramScreens(ProgramScreens s) { screens = std::move(s); }
void refreshScreen() { present(picture); }

// Even a pause of 0 ms gives the browser its turn, so that a game played at
// full speed still draws and hears its keys.
void sleepMs(int ms) {
    if (input == Input::Watching) {
        sleepWatching(ms);
        return;
    }
    emscripten_sleep(std::max(ms, 0));
}

namespace page {

void setKeyObserver(KeyObserver o) { observer = std::move(o); }
long readsMadeSoFar() { return readsMade; }
void setQuitFromHold(RunOver quit) { quitFromHold = std::move(quit); }
void setAfterRecording(RunOver then) { afterRecording = std::move(then); }

void watchRecording(std::vector<KeyEvent> events, long last) {
    recording.setScript(std::move(events));
    lastRead = last >= 0 ? last : recording.lastEventRead();
    paceShift = 0;
    input = Input::Watching;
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
    return key.code != platform::kNoKey || key.hold != platform::browser::HoldKey::None;
}

EMSCRIPTEN_KEEPALIVE int tenlanes_pad_button(int standardMapping, int button) {
    const platform::browser::BrowserKey key = platform::browser::keyFromPadButton(standardMapping != 0, button);
    platform::queueKey(key);
    return key.code != platform::kNoKey || key.hold != platform::browser::HoldKey::None;
}

EMSCRIPTEN_KEEPALIVE void tenlanes_tab_hidden() { platform::holdAsked = true; }

}  // extern "C"
