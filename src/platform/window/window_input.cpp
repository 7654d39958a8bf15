// The window's key reads and sleeps: one event loop for the keyboard, the
// pads and the window itself. Every wait sleeps in SDL's event wait, for at
// most kWakeMs at a time so that a signal is answered within that; nothing
// spins. Reads are numbered 1, 2, 3, ... as the terminal numbers them, so a
// window game's recording replays the same in the terminal and in
// tenlanes-sim.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <utility>

#include "platform/key_codes.h"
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
constexpr int kQuitKey = key::Quit;
ProgramScreens screens;

// A key of the player: a code of the game's table, or a key that pauses.
struct PlayerKey {
    int code = kNoKey;
    PauseKey pause = PauseKey::None;
    int raw = -1;  // the curses key, -1 for a pad's button
    bool focus = false;  // the window lost the focus: pauses, never goes on
};

std::deque<PlayerKey> keys;  // in the order they came
bool closeRequested = false;
bool focusLost = false;
bool noDelayOn = false;

enum class Input { Player, Watching, CatchingUp };
Input input = Input::Player;
std::atomic<long> readsMade{0};
session::KeyObserver observer;
KeyScriptQueue recording;
long lastRead = -1;
long handOverAfter = 0;
bool catchUpShown = false;
long idlePasses = 0;      // placement passes in a row that found no key, catching up
bool ranOut = false;      // the watched recording came to its end
int paceShift = 0;
constexpr int kMaxPaceShift = 4;
constexpr int kMessageMs = 1500;

void addKey(int raw) {
    if (raw < 0) return;
    PlayerKey key;
    key.raw = raw;
    key.pause = pauseKey(raw);
    if (key.pause == PauseKey::None) key.code = translateKey(raw);
    keys.push_back(key);
}

void addPadKey(int code) {
    if (code == kNoKey) return;
    PlayerKey key;
    if (code == gamepad::kStartButton)
        key.pause = PauseKey::Pause;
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

// Takes every waiting event, after waiting up to `waitMs` for the first.
void pump(int waitMs) {
    SDL_Event e;
    if (waitMs > 0 ? SDL_WaitEventTimeout(&e, waitMs) != 0 : SDL_PollEvent(&e) != 0) {
        handle(e);
        while (SDL_PollEvent(&e) != 0) handle(e);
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
        pause.pause = PauseKey::Pause;
        pause.focus = true;
        return pause;
    }
    show();  // a resized or uncovered window is drawn again at once
    if (keys.empty()) return {};
    const PlayerKey key = keys.front();
    keys.pop_front();
    return key;
}

PlayerKey waitForKey() {
    for (;;) {
        const PlayerKey key = nextKey(kWakeMs);
        if (key.code != kNoKey || key.pause != PauseKey::None) return key;
    }
}

// Holds the game with the pause panel over the picture until the player
// goes on (p, P or Start) or quits (q); with `help`, the help stands first
// and any key goes back to the panel. Losing the focus again while paused
// changes nothing.
void pauseGame(bool help) {
    for (;;) {
        setOverlay(help ? screens.help : screens.paused);
        showPicture();
        const PlayerKey key = waitForKey();
        if (key.focus) continue;
        if (help) {
            help = false;
        } else if (key.pause == PauseKey::Pause) {
            break;
        } else if (key.pause == PauseKey::Help) {
            help = true;
        } else if (key.code == kQuitKey) {
            setOverlay({});
            throw RunEnded(EndReason::Quit);
        }
    }
    setOverlay({});
    showPicture();
    focusLost = false;
}

int made(long number, int key) {
    readsMade.store(number, std::memory_order_relaxed);
    if (key != kNoKey && observer) observer(number, key);
    return key;
}

int playerRead(bool wait) {
    if (wait) showPicture();
    for (;;) {
        const PlayerKey key = nextKey(wait ? kWakeMs : 0);
        if (key.pause != PauseKey::None) {
            pauseGame(key.pause == PauseKey::Help);
            if (!wait) return kNoKey;
            continue;
        }
        if (!wait || key.code != kNoKey) return key.code;
    }
}

void handOver() {
    input = Input::Player;
    keys.clear();  // keys pressed while catching up were not meant for this moment
    showPicture();
}

int catchUpRead(bool wait) {
    if (!catchUpShown) {
        catchUpShown = true;
        if (screens.catchingUp) showAlone([] { screens.catchingUp(recording.clock(), handOverAfter); });
    }
    if (recording.clock() + 1 <= handOverAfter) {
        pump(0);
        throwIfEnded();
        // q stops the catch-up as a quit, as in the terminal.
        for (PlayerKey key = nextKey(0); key.code != kNoKey || key.pause != PauseKey::None; key = nextKey(0))
            if (key.code == kQuitKey) throw RunEnded(EndReason::Quit);
        if (!wait) {
            // The same bound as the simulator's: a recording whose next key
            // lies a million placement passes away is refused.
            if (idlePasses >= kMaxIdlePlacementPasses && recording.waitingFor(recording.clock() + 1) == 0)
                throw RunEnded(EndReason::CannotCatchUp);
            const int key = recording.readNow();
            if (key != kNoKey) idlePasses = 0;
            return made(recording.clock(), key);
        }
        int key = kNoKey;
        if (recording.readWaiting(key)) return made(recording.clock(), key);
    }
    handOver();
    return made(readsMade.load() + 1, playerRead(wait));
}

int scaledMs(int ms) { return paceShift >= 0 ? ms >> paceShift : ms << -paceShift; }

void sleepInSteps(int ms, bool viewer);

// The viewer's keys while watching: Space pauses and goes on, + and -
// double and halve the pace, q stops.
void answerViewer() {
    for (PlayerKey key = nextKey(0); key.code != kNoKey || key.pause != PauseKey::None; key = nextKey(0)) {
        if (key.focus) continue;
        if (key.raw == ' ' || key.pause == PauseKey::Pause) {
            setOverlay(screens.replayPaused);
            showPicture();
            for (;;) {
                const PlayerKey next = waitForKey();
                if (next.raw == ' ' || (next.pause == PauseKey::Pause && !next.focus)) break;
                if (next.code == kQuitKey) throw RunEnded(EndReason::Quit);
            }
            setOverlay({});
            showPicture();
        } else if (key.raw == '+' || key.raw == '=') {
            paceShift = std::min(paceShift + 1, kMaxPaceShift);
        } else if (key.raw == '-' || key.raw == '_') {
            paceShift = std::max(paceShift - 1, -kMaxPaceShift);
        } else if (key.code == kQuitKey) {
            throw RunEnded(EndReason::Quit);
        }
    }
}

int watchRead(bool wait) {
    if (lastRead >= 0 && recording.clock() + 1 > lastRead) showEndOfRecording();
    answerViewer();
    if (!wait) {
        const int key = recording.readNow();
        return made(recording.clock(), key);
    }
    showPicture();
    sleepInSteps(scaledMs(kMessageMs), true);
    int key = kNoKey;
    if (!recording.readWaiting(key) || (lastRead >= 0 && recording.clock() > lastRead)) showEndOfRecording();
    return made(recording.clock(), key);
}

long msSince(const timespec& start) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Sleeps in the event wait; keys that come meanwhile wait for their read.
void sleepInSteps(int ms, bool viewer) {
    throwIfEnded();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (long left = ms; left > 0; left = ms - msSince(start)) {
        pump(static_cast<int>(std::min<long>(left, kWakeMs)));
        throwIfEnded();
        show();
        if (viewer) answerViewer();
    }
}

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

int readKey() {
    throwIfEnded();
    const bool wait = !noDelayOn;
    switch (input) {
        case Input::CatchingUp: return catchUpRead(wait);
        case Input::Watching: return watchRead(wait);
        case Input::Player: break;
    }
    return made(readsMade.load() + 1, playerRead(wait));
}

void flushInput() {
    if (input != Input::Player) {
        recording.flush();  // the recording's keys, as the game drops the player's
        if (input == Input::CatchingUp) ++idlePasses;
        return;
    }
    pump(0);
    keys.clear();
}

void clearScreen() { blankCells(*drawTarget); }
void putCell(int row, int col, Cell c) { putCellAt(*drawTarget, row, col, c); }
void putCells(int row, int col, std::span<const Cell> cells) { putCellsAt(*drawTarget, row, col, cells); }
void putText(int row, int col, std::string_view text) { putTextAt(*drawTarget, row, col, text); }
void refreshScreen() {
    if (input != Input::CatchingUp) showPicture();
}
void sleepMs(int ms) {
    switch (input) {
        case Input::CatchingUp: throwIfEnded(); return;
        case Input::Watching: sleepInSteps(scaledMs(ms), true); return;
        case Input::Player: sleepInSteps(ms, false); return;
    }
}

}  // namespace

const SeamCalls& windowSeam() {
    static constexpr SeamCalls calls{initScreen,    setNoDelay, setKeypad,   noEcho,   noNewlineTranslation,
                                     setCursorVisibility, startColour, initPair, closeScreen, readKey,
                                     flushInput,    clearScreen, putCell,    putCells, putText,
                                     refreshScreen, sleepMs};
    return calls;
}

void setKeyObserver(session::KeyObserver o) { observer = std::move(o); }

long readsMadeSoFar() { return readsMade.load(std::memory_order_relaxed); }

void watchRecording(std::vector<KeyEvent> events, long last) {
    recording.setScript(std::move(events));
    lastRead = last;
    paceShift = 0;
    input = Input::Watching;
}

void catchUpWithRecording(std::vector<KeyEvent> events, long last) {
    recording.setScript(std::move(events));
    handOverAfter = last >= 0 ? last : recording.lastEventRead();
    catchUpShown = false;
    idlePasses = 0;
    input = handOverAfter > 0 ? Input::CatchingUp : Input::Player;
}

bool recordingRanOut() { return ranOut; }

void showEndOfRecording() {
    ranOut = true;
    setOverlay(screens.endOfRecording);
    showPicture();
    waitForKey();
    setOverlay({});
    throw RunEnded(EndReason::Quit);
}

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
