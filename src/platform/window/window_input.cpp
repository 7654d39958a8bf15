// The window's keys and waits, in one event loop for the keyboard, the pads
// and the window itself; and the window's row of the table of front ends.
// A wait sleeps until the display sends something, an ending signal comes,
// or its deadline: the tick's own, or, while a pad is open, the next look
// at the pads (SDL reads them only when its events are pumped). Nothing
// wakes on a timer of its own while the game waits for a key.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "palette.h"        // the window's own, not published
#include "window_keys.h"    // the window's own, not published
#include "window_screen.h"  // the window's own, not published
#include "platform/ncurses/key_translation.h"
#include "platform/run_ended.h"
#include "platform/sdl/gamepad.h"
#include "platform/signal_guard.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

// How often a wait looks at the pads while one is open, as the terminal does.
constexpr int kPadLookMs = 50;
// The longest a wait sleeps without a look around: a pad plugged in is
// noticed within this, and so is text an input method sends the long way.
constexpr int kLongestWaitMs = 250;

std::deque<PlayerKey> keys;  // in the order they came
bool closeRequested = false;
std::chrono::steady_clock::time_point lastLook{};  // when SDL was last asked for events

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

// A lost focus holds the game, but never ends a hold; the focus come back
// says the player is back, and ends no hold either.
void addByItself(ProgramKey hold) {
    PlayerKey key;
    key.hold = hold;
    key.byItself = true;
    keys.push_back(key);
}

void handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: closeRequested = true; return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: closeRequested = true; return;
                case SDL_WINDOWEVENT_FOCUS_LOST: addByItself(ProgramKey::Pause); return;
                case SDL_WINDOWEVENT_FOCUS_GAINED: addByItself(ProgramKey::Back); return;
                case SDL_WINDOWEVENT_EXPOSED: markExposed(); return;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: markDirty(); return;
                default: return;
            }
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

void throwIfEnded() {
    if (const int sig = guard::pendingSignal(); sig != 0) throw RunEnded(EndReason::Signal, sig);
    if (closeRequested) throw RunEnded(EndReason::Quit);
}

// Every event waiting, taken; a resized or uncovered window is drawn again
// at once. SDL looks at the display and the pads when it is asked for
// events, which costs more than a tick of the game: without a pad, it is
// asked only when the display has sent something or SDL holds events, and
// at least every kLongestWaitMs, when it also learns of a pad plugged in.
void takeEvents() {
    const auto now = std::chrono::steady_clock::now();
    if (gamepad::anyOpen() || now - lastLook >= std::chrono::milliseconds(kLongestWaitMs) ||
        SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE || displayMayHaveSent()) {
        lastLook = now;
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) handle(e);
    }
    throwIfEnded();
    redrawIfNeeded();
}

// The milliseconds a wait until `until` may sleep before it looks again.
int sleepFor(Deadline until) { return msUntil(until, gamepad::anyOpen() ? kPadLookMs : kLongestWaitMs); }

PlayerKey nextKey(Deadline until) {
    takeEvents();
    for (int ms = sleepFor(until); keys.empty() && ms > 0; ms = sleepFor(until)) {
        waitForDisplay(ms);
        takeEvents();
    }
    if (keys.empty()) return {};
    const PlayerKey key = keys.front();
    keys.pop_front();
    return key;
}

// Keys that come meanwhile wait for their read.
bool sleep(Deadline until) {
    takeEvents();
    for (int ms = sleepFor(until); ms > 0; ms = sleepFor(until)) {
        waitForDisplay(ms);
        takeEvents();
    }
    return false;
}

void open(const OpenSettings& settings) {
    // The ending signals only set a flag, which every wait looks at; there
    // is no terminal to restore. Before the window shows, so that a signal
    // sent once it is seen ends the run the usual way.
    guard::install(-1, termios{});
    try {
        openWindow(settings);
    } catch (...) {
        guard::remove();
        throw;
    }
    keys.clear();
    closeRequested = false;
}

void close() {
    if (!windowOpen()) return;
    closeWindow();
    guard::remove();
}

void setUp(const ScreenSetUp& now, std::string_view) {
    bool changed = false;
    for (int pair = 0; pair < kColourPairs; ++pair) {
        const PairColours& p = now.pairs[pair];
        if (p.fg != pairColours[pair].fg || p.bg != pairColours[pair].bg) {
            pairColours[pair] = p;
            changed = true;
        }
    }
    if (changed) coloursChanged();
}

}  // namespace

std::optional<std::string> displayProblem(bool byName) {
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (const char* driver = videoDriverToTry()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    // A display found stays open for the window: SDL's X11 driver opened a
    // second time in one process does not always find its display again.
    // SDL's reason is the one this call gives, never an earlier call's.
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string reason = SDL_GetError();
        return "no display to open a window on (" + (reason.empty() ? "SDL's video did not start" : reason) +
               "): start the game from a desktop, or in a terminal";
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!drawsOnADisplay(driver, byName)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "no display to open a window on (SDL found only its '" + driver +
               "' video driver): start the game from a desktop, or in a terminal";
    }
    return std::nullopt;
}

// Catching up, q is answered at every read; the notice of how far it has
// come is shown once.
constexpr Backend kBackend{
    .name = "window",
    .feed = {.catchUpLookEveryReads = 1, .catchUpShowEveryMs = -1, .viewerStepMs = 50},
    .takesChanges = true,
    .problem = displayProblem,
    .open = open,
    .close = close,
    .setUp = setUp,
    .show = showFrame,
    .nextKey = nextKey,
    .sleep = sleep,
};

}  // namespace platform::window
