// The terminal backend's keys and waits: the keyboard through curses and,
// when built in, the pad through SDL; every wait wakes every kWakeMs to look
// at the signals, the terminal and the pad, and answers a resize at once.
// Its row of the table of front ends is here too.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/key_codes.h"
#include "platform/ncurses/key_translation.h"
#include "platform/ncurses/terminal_backend.h"
#include "terminal_parts.h"  // the backend's own, not published
#ifdef TENLANES_GAMEPAD
#include "platform/sdl/gamepad.h"
#endif

#define NCURSES_NOMACROS
#include <curses.h>

namespace platform::terminal {
namespace {

// The keys the terminal has sent, taken from it at every key read and every
// step of a wait: a paste of thousands of characters never fills the
// terminal's own input queue, where it would hold back even Ctrl-C. The
// game still takes one key a read from here. Beyond this many, keys are
// dropped, as a terminal drops what its full queue cannot take.
std::deque<int> typed;
constexpr std::size_t kMostTyped = std::size_t{1} << 16;

void takeTyped() {
    wtimeout(stdscr, 0);
    for (int k = wgetch(stdscr); k != ERR; k = wgetch(stdscr))
        if (typed.size() < kMostTyped) typed.push_back(k);
}

int padKey() {
#ifdef TENLANES_GAMEPAD
    return gamepad::readKey();
#else
    return kNoKey;
#endif
}

// What a key of curses (or a resize) is to the key feed.
PlayerKey keyOf(int raw) {
    PlayerKey key;
    if (raw == KEY_RESIZE) {
        key.resized = true;
        return key;
    }
    key.hold = holdKey(raw);
    if (key.hold == ProgramKey::None) key.code = translateKey(raw);
    return key;
}

timespec monotonic(Deadline t) {
    const auto since = t.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

void forgetTyped() { typed.clear(); }

// The pad first, then what was typed; a wait takes a step of at most
// kWakeMs in curses' own read, and looks at the size between steps.
PlayerKey nextKey(Deadline until) {
    for (;;) {
        throwIfEnded();
        if (const int pad = padKey(); pad != kNoKey) {
            PlayerKey key;
#ifdef TENLANES_GAMEPAD
            if (pad == gamepad::kStartButton) {
                key.hold = ProgramKey::Pause;
                return key;
            }
#endif
            key.code = pad;
            return key;
        }
        takeTyped();
        if (!typed.empty()) {
            const int raw = typed.front();
            typed.pop_front();
            return keyOf(raw);
        }
        if (until == Deadline::min()) return {};
        const int step = msUntil(until, kWakeMs);
        if (step == 0) return {};
        wtimeout(stdscr, step);
        const int raw = wgetch(stdscr);
        if (raw != ERR) return keyOf(raw);
        if (followSizeChange()) {
            PlayerKey key;
            key.resized = true;
            return key;
        }
    }
}

// Sleeps in steps of kWakeMs, answering signals and resizes within one step.
bool sleep(Deadline until) {
    throwIfEnded();
    for (Deadline now = Clock::now(); now < until; now = Clock::now()) {
        const Deadline wake = std::min(until, now + std::chrono::milliseconds(kWakeMs));
        const timespec at = monotonic(wake);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        throwIfEnded();
        takeTyped();
        if (followSizeChange()) return true;
    }
    return false;
}

// Catching up shows how far it has come a few times a second, and answers
// q then; it looks at the clock and the keyboard every so many reads. A
// terminal of 24 rows, the size most open at, plays without the help line.
constexpr Backend kBackend{
    .name = "terminal",
    .feed = {.catchUpLookEveryReads = 4096,
             .catchUpShowEveryMs = 250,
             .viewerStepMs = kWakeMs,
             .fewestRows = kScreenRows - 1},
    .takesChanges = true,
    .problem = terminalProblem,
    .open = open,
    .close = close,
    .setUp = setUp,
    .show = show,
    .nextKey = nextKey,
    .sleep = sleep,
    .size = size,
};

}  // namespace platform::terminal
