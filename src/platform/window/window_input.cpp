// The window's key reads and sleeps: one event loop for the keyboard, the
// pads and the window itself. Every wait sleeps in steps of a few
// milliseconds between looks at SDL's event queue, and for at most kWakeMs
// before it looks at signals; nothing spins. The reads themselves (numbered as the terminal numbers them, so a
// window game's recording replays the same in the terminal and in
// tenlanes-sim) are the key feed's, which every backend shares.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <deque>
#include <utility>

#include "platform/key_feed.h"
#include "platform/ncurses/feed_ties.h"
#include "platform/key_script_queue.h"
#include "platform/ncurses/key_translation.h"
#include "platform/ncurses/session.h"
#include "platform/ncurses/signal_guard.h"
#include "platform/sdl/gamepad.h"
#include "platform/terminal.h"
#include "platform/window/window.h"
#include "palette.h"        // the window's own, not published
#include "window_keys.h"    // the window's own, not published
#include "window_screen.h"  // the window's own, not published

namespace platform::window {
namespace {

using session::EndReason;
using session::RunEnded;

constexpr int kWakeMs = 50;
ProgramScreens screens;

// A key of the player: a code of the game's table, or a key that pauses.
struct PlayerKey {
    int code = kNoKey;
    ProgramKey hold = ProgramKey::None;
    bool focus = false;  // the window lost the focus: pauses, never goes on
};

std::deque<PlayerKey> keys;  // in the order they came
bool closeRequested = false;
bool focusLost = false;
bool noDelayOn = false;

void addKey(int raw) {
    if (raw < 0) return;
    PlayerKey key;
    key.hold = holdKey(raw);
    if (key.hold == ProgramKey::None) key.code = translateKey(raw);
    keys.push_back(key);
}

void addPadKey(int code) {
    if (code == kNoKey) return;
    PlayerKey key;
    if (code == gamepad::kStartButton)
        key.hold = ProgramKey::Pause;
    else
        key.code = code;
    keys.push_back(key);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: closeRequested = true; return;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focusLost = true;
            markDirty();
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: markDirty(); return;
        case SDL_KEYDOWN:
            if (isFullscreenToggle(e.key.keysym)) {
                if (e.key.repeat == 0) toggleFullscreen();
                return;
            }
            addKey(keyOfPress(e.key.keysym));
            return;
        case SDL_TEXTINPUT:
            for (const char* p = e.text.text; *p != '\0'; ++p) addKey(textKey(*p));
            return;
        default: addPadKey(gamepad::keyOfEvent(e)); return;
    }
}

// Waits look at the event queue this often. Not SDL_WaitEventTimeout: on X11
// it wakes itself by sending an event to the window over a second
// connection, and when the window closes that event can reach the server
// after the window is gone; Xlib then ends the program with a BadWindow
// error (status 1) before the recording is closed.
constexpr int kPollStepMs = 5;

// Takes every waiting event, after waiting up to `waitMs` for the first.
void pump(int waitMs) {
    SDL_Event e;
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
        if (SDL_PollEvent(&e) != 0) {
            handle(e);
            while (SDL_PollEvent(&e) != 0) handle(e);
            return;
        }
        const Uint64 waited = SDL_GetTicks64() - start;
        if (waited >= static_cast<Uint64>(std::max(waitMs, 0))) return;
        SDL_Delay(static_cast<Uint32>(std::min<Uint64>(static_cast<Uint64>(waitMs) - waited, kPollStepMs)));
    }
}

void throwIfEnded() {
    if (const int sig = guard::pendingSignal(); sig != 0) throw RunEnded(EndReason::Signal, sig);
    if (closeRequested) throw RunEnded(EndReason::Quit);
}

// The next key, waiting up to `waitMs`; none when nothing came.
PlayerKey nextKey(int waitMs) {
    throwIfEnded();
    pump(keys.empty() ? waitMs : 0);
    throwIfEnded();
    if (focusLost) {
        focusLost = false;
        PlayerKey pause;
        pause.hold = ProgramKey::Pause;
        pause.focus = true;
        return pause;
    }
    show();  // a resized or uncovered window is drawn again at once
    if (keys.empty()) return {};
    const PlayerKey key = keys.front();
    keys.pop_front();
    return key;
}

// The window's keys for the key feed, a lost focus as a pause that never
// ends a hold.
FedKey fedKey(bool wait) {
    const PlayerKey key = nextKey(wait ? kWakeMs : 0);
    FedKey fed = session::fedKeyOf(key.code, key.hold);
    fed.byItself = key.focus;
    return fed;
}

long msSince(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Sleeps in the event wait; keys that come meanwhile wait for their read.
void sleepInSteps(int ms, const std::function<void()>& eachStep) {
    throwIfEnded();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (long left = ms; left > 0; left = ms - msSince(start)) {
        pump(static_cast<int>(std::min<long>(left, kWakeMs)));
        throwIfEnded();
        show();
        if (eachStep) eachStep();
    }
}

const ProgramScreens& programScreens() { return screens; }
void holdFirst() {}

void dropTyped() {
    pump(0);
    keys.clear();
}

// Losing the focus again while paused changes nothing.
void holding(bool on) {
    if (!on) focusLost = false;
}

constexpr FeedCalls kCalls{
    .checkEnded = throwIfEnded,
    .holdFirst = holdFirst,
    .nextKey = fedKey,
    .screens = programScreens,
    .showPicture = showPicture,
    .repaintPicture = showPicture,
    .setOverlay = setOverlay,
    .showAlone = showAlone,
    .sleepInSteps = sleepInSteps,
    .dropTyped = dropTyped,
    .holding = holding,
    .endRun = session::endFedRun,
    .endAfterRecording = session::endAfterRecording,
};

// Catching up, q is answered at every read; the notice of how far it has
// come is shown once.
KeyFeed feed(kCalls, FeedSettings{.viewerQuitShowsEnd = false,
                                  .viewerBeforeSleep = false,
                                  .catchUpLookEveryReads = 1,
                                  .catchUpShowEveryMs = -1});

// The seam's calls.
void initScreen() {
    // The ending signals only set a flag, which every wait looks at; there
    // is no terminal to restore. Before the window shows, so that a signal
    // sent once it is seen ends the run the usual way.
    guard::install(-1, termios{});
    try {
        openWindow();
    } catch (...) {
        guard::remove();
        throw;
    }
    keys.clear();
    closeRequested = focusLost = false;
}
void setNoDelay(bool on) { noDelayOn = on; }
void setKeypad(bool) {}
void noEcho() {}
void noNewlineTranslation() {}
void setCursorVisibility(int) {}
void startColour() {}
void initPair(int pair, Colour fg, Colour bg) {
    if (pair >= 0 && pair < kPairs) pairColours[pair] = PairColours{fg, bg};
}
void closeScreen() {
    if (!windowOpen()) return;
    closeWindow();
    guard::remove();
}

int readKey() { return feed.readKey(!noDelayOn); }
void flushInput() { feed.flushInput(); }

void clearScreen() { blankCells(*drawTarget); }
void putCell(int row, int col, Cell c) { putCellAt(*drawTarget, row, col, c); }
void putCells(int row, int col, std::span<const Cell> cells) { putCellsAt(*drawTarget, row, col, cells); }
void putText(int row, int col, std::string_view text) { putTextAt(*drawTarget, row, col, text); }
void refreshScreen() {
    if (!feed.catchingUp()) showPicture();
}
void sleepMs(int ms) { feed.sleepMs(ms); }

}  // namespace

const SeamCalls& windowSeam() {
    static constexpr SeamCalls calls{initScreen,    setNoDelay, setKeypad,   noEcho,   noNewlineTranslation,
                                     setCursorVisibility, startColour, initPair, closeScreen, readKey,
                                     flushInput,    clearScreen, putCell,    putCells, putText,
                                     refreshScreen, sleepMs};
    return calls;
}

KeyFeed& keyFeed() { return feed; }

void setProgramScreens(ProgramScreens s) { screens = std::move(s); }

std::optional<std::string> displayProblem(bool byName) {
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (const char* driver = videoDriverToTry()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    // A display found stays open for the window: SDL's X11 driver opened a
    // second time in one process does not always find its display again.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::string("no display to open a window on (") + SDL_GetError() +
               "): start the game from a desktop, or in a terminal";
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!drawsOnADisplay(driver, byName)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "no display to open a window on (SDL found only its '" + driver +
               "' video driver): start the game from a desktop, or in a terminal";
    }
    return std::nullopt;
}

}  // namespace platform::window
