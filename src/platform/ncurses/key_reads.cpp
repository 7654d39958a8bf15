// Key reads and sleeps of the terminal backend. The game's keys come from the
// player, or from a recording: watched at the game's own pace (--replay), or
// caught up with at full speed and without pictures until the player takes
// over where the recording ended (--resume). Reads are numbered 1, 2, 3, ...
// as the headless backend numbers them, so a recording replays the same.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "backend.h"  // the backend's own, not published
#include "platform/key_codes.h"
#include "platform/key_script_queue.h"
#include "platform/ncurses/session.h"
#include "platform/terminal.h"
#ifdef TENLANES_GAMEPAD
#include "platform/sdl/gamepad.h"
#endif

#define NCURSES_NOMACROS
#include <curses.h>

namespace platform {
namespace {

using backend::PlayerKey;
using session::EndReason;
using session::RunEnded;

enum class Input { Player, Watching, CatchingUp };
Input input = Input::Player;

std::atomic<long> readsMade{0};
static_assert(std::atomic<long>::is_always_lock_free);
session::KeyObserver observer;

KeyScriptQueue recording;
long lastRead = -1;       // watching: the recording's last read, -1 when it does not say
long handOverAfter = 0;   // catching up: the last read that is the recording's
bool ranOut = false;      // the watched recording came to its end

// Catching up shows how far it has come a few times a second, and answers
// q; it looks at the clock and the keyboard every so many reads.
constexpr long kCatchUpLookEvery = 4096;
constexpr long kCatchUpShowEveryMs = 250;
timespec catchUpShownAt{};
bool catchUpShown = false;
// Placement passes without a key in a row while catching up (every pass
// flushes the keys): a recording whose next key lies far ahead would
// otherwise keep the catch-up passing for hours.
long idlePasses = 0;

// Watching: the game's pace times 2^paceShift.
int paceShift = 0;
constexpr int kMaxPaceShift = 4;
// A message waits this long for the viewer before its recorded key.
constexpr int kMessageMs = 1500;

int made(long number, int key) {
    readsMade.store(number, std::memory_order_relaxed);
    if (key != kNoKey && observer) observer(number, key);
    return key;
}

// The player's key. A waiting read shows the message the game drew without
// a refresh, and waits for a key; p, ? or Start pause first, and a read
// that does not wait then gives no key.
int playerRead(bool wait) {
    if (wait) backend::showPicture();
    for (;;) {
        backend::throwIfEnded();
        const PlayerKey key = backend::nextPlayerKey(wait ? backend::kWakeMs : 0);
        if (key.pause != PauseKey::None) {
            backend::pauseGame(key.pause == PauseKey::Help);
            if (!wait) return kNoKey;
            continue;
        }
        if (!wait || key.code != kNoKey) return key.code;
    }
}

// From here on the keys are the player's, and the picture is shown.
void handOver() {
    input = Input::Player;
    backend::dropTyped();  // keys pressed while catching up were not meant for this moment
#ifdef TENLANES_GAMEPAD
    gamepad::flush();
#endif
    backend::repaintAll();
}

long msSince(const timespec& then) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

// How far the catch-up has come, now and then.
void showCatchUp() {
    const long read = recording.clock();
    if (catchUpShown && (read % kCatchUpLookEvery != 0 || msSince(catchUpShownAt) < kCatchUpShowEveryMs)) return;
    if (catchUpShown) {
        // The player may stop it: q ends the run as a quit, Ctrl-C as ever.
        for (PlayerKey key = backend::nextPlayerKey(0); key.raw != ERR || key.code != kNoKey;
             key = backend::nextPlayerKey(0))
            if (key.code == key::Quit) throw RunEnded(EndReason::Quit);
    }
    catchUpShown = true;
    clock_gettime(CLOCK_MONOTONIC, &catchUpShownAt);
    backend::showAlone([read] {
        if (backend::screens.catchingUp) backend::screens.catchingUp(read, handOverAfter);
    }, false);
}

// Catching up: the recording's keys, no picture and no sleep, up to its last
// read, or to a waiting read it has no key for.
int catchUpRead(bool wait) {
    showCatchUp();
    if (recording.clock() + 1 <= handOverAfter) {
        if (!wait) {
            if (idlePasses >= kMaxIdlePlacementPasses && recording.waitingFor(recording.clock() + 1) == 0)
                throw RunEnded(EndReason::CannotCatchUp);
            const int key = recording.readNow();
            if (key != kNoKey) idlePasses = 0;
            return made(recording.clock(), key);
        }
        // A waiting read jumps to the recording's next key, which is never
        // past its end; with no key left it is the player's.
        int key = kNoKey;
        if (recording.readWaiting(key)) return made(recording.clock(), key);
    }
    handOver();
    return made(readsMade.load() + 1, playerRead(wait));
}

void pauseWatching();

// Space pauses, + and - double and halve the pace, q stops; keys that are
// not the viewer's are dropped.
void answerViewer() {
    for (;;) {
        const PlayerKey key = backend::nextPlayerKey(0);
        if (key.raw == ERR && key.code == kNoKey && key.pause == PauseKey::None) return;
        if (key.raw == ' ' || key.pause == PauseKey::Pause) {
            pauseWatching();
        } else if (key.raw == '+' || key.raw == '=') {
            paceShift = std::min(paceShift + 1, kMaxPaceShift);
        } else if (key.raw == '-' || key.raw == '_') {
            paceShift = std::max(paceShift - 1, -kMaxPaceShift);
        } else if (key.code == key::Quit) {
            throw RunEnded(EndReason::Quit);
        }
    }
}

void pauseWatching() {
    backend::setOverlay(backend::screens.replayPaused);
    backend::showPicture();
    for (;;) {
        const PlayerKey key = backend::waitForPlayerKey();
        if (key.raw == ' ' || key.pause == PauseKey::Pause) break;
        if (key.code == key::Quit) throw RunEnded(EndReason::Quit);
    }
    backend::setOverlay({});
    backend::showPicture();
}

int scaledMs(int ms) { return paceShift >= 0 ? ms >> paceShift : ms << -paceShift; }

int watchRead(bool wait) {
    if (lastRead >= 0 && recording.clock() + 1 > lastRead) session::showEndOfRecording();
    answerViewer();
    if (!wait) {
        const int key = recording.readNow();
        return made(recording.clock(), key);
    }
    // The message the game drew stands a moment before its recorded key.
    backend::showPicture();
    backend::sleepInSteps(scaledMs(kMessageMs), answerViewer);
    int key = kNoKey;
    if (!recording.readWaiting(key) || (lastRead >= 0 && recording.clock() > lastRead))
        session::showEndOfRecording();
    return made(recording.clock(), key);
}

}  // namespace

namespace backend {

bool catchingUp() { return input == Input::CatchingUp; }

}  // namespace backend

namespace terminal_seam {

int readKey() {
    backend::throwIfEnded();
    const bool wait = !backend::readsDoNotWait();
    switch (input) {
        case Input::CatchingUp: return catchUpRead(wait);
        case Input::Watching:
            backend::holdWhileTooSmall();
            return watchRead(wait);
        case Input::Player: break;
    }
    backend::holdWhileTooSmall();
    return made(readsMade.load() + 1, playerRead(wait));
}

void flushInput() {
    if (input != Input::Player) {
        recording.flush();  // the recording's keys, as the game drops the player's
        if (input == Input::CatchingUp) ++idlePasses;
        return;
    }
    backend::dropTyped();
#ifdef TENLANES_GAMEPAD
    gamepad::flush();
#endif
}

void sleepMs(int ms) {
    switch (input) {
        case Input::CatchingUp: backend::throwIfEnded(); return;
        case Input::Watching: backend::sleepInSteps(scaledMs(ms), answerViewer); return;
        case Input::Player: backend::sleepInSteps(ms); return;
    }
}

}  // namespace terminal_seam

namespace session {

void setKeyObserver(KeyObserver o) { observer = std::move(o); }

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
    backend::setOverlay(backend::screens.endOfRecording);
    backend::showPicture();
    backend::waitForPlayerKey();
    backend::setOverlay({});
    throw RunEnded(EndReason::Quit);
}

}  // namespace session
}  // namespace platform
