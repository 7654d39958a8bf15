// What the terminal backend offers the program around the game, beyond the
// seam: a check of the terminal before anything is drawn, the way a run is
// ended from inside the platform, and a hook for a crash.
//
// The game has no way out but its quit key. Everything else that ends a run
// (the quit key of the too-small notice, SIGINT, SIGTERM, SIGHUP, SIGQUIT, the
// terminal going away) is thrown as RunEnded out of readKey or sleepMs, which
// wake within about 50 ms of the cause. The program catches it around the
// game, closes the screen with closeScreen and exits with exitStatus().
//
// From initScreen to closeScreen a guard holds the terminal: every signal
// whose default ends the process is caught. The four above, and the others
// that end it without a core (SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM,
// SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals SIGRTMIN to
// SIGRTMAX), only set a flag (the same signal again while the first is still
// waiting restores the terminal at once and exits with 128 + the signal), and
// a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP, and the
// limits SIGXFSZ and SIGXCPU) restores the terminal with bytes and modes
// prepared in advance, calls the crash hook, and dies by the same signal with
// its default action. Signals ignored when the program starts stay ignored.
// Ctrl-Z and fg are curses' own and repaint the screen.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input_ended.h"
#include "platform/key_feed.h"
#include "platform/key_script_queue.h"
#include "platform/seam_calls.h"

namespace platform::session {

// The terminal's calls of the seam, for useSeamCalls.
const SeamCalls& terminalSeam();

// Why a run ended from inside the platform.
enum class EndReason {
    Quit,         // the quit key of the too-small notice: status 0
    HangUp,       // the terminal went away (end of file or an error): status 129
    Signal,       // an ending signal (SIGINT, SIGTERM, ...): status 128 + the signal
    NoTerminal,   // curses could not open the checked terminal: status 2
    CannotCatchUp,  // a recording caught up with found no key in kMaxIdlePlacementPasses
                    // placement passes in a row: status 2
};

struct RunEnded : InputEnded {
    EndReason reason;
    int signal = 0;  // for EndReason::Signal

    explicit RunEnded(EndReason why, int sig = 0) : reason(why), signal(sig) {}
    const char* what() const noexcept override;
    int exitStatus() const;
};

// Nothing when standard input and output are terminals and TERM names a
// terminal that terminfo knows and that can address the cursor; otherwise
// what is wrong and what to do, as one line without the program's name.
// Writes nothing to the terminal.
std::optional<std::string> terminalProblem();

// Called with the signal's number when the guard ends the process itself (a
// crash, or a signal repeated while the first still waits), after the
// terminal is restored and before the process dies. It runs inside a signal
// handler, so it must be async-signal-safe: no allocation, no stdio, no
// locks; write(2) is fine. Null (the default) calls nothing.
using CrashHook = void (*)(int signal);
void setCrashHook(CrashHook hook);
// Whether the guard takes `signal` for a crash, which the process dies by,
// rather than for a signal that ends the run with status 128 + its number.
bool isCrashSignal(int signal);

// Called with every key a read gives the game, and the read's number (reads
// are numbered 1, 2, 3, ... as the headless backend numbers them): what a
// recording writes down. The keys that pause (p, ?, F1, Start) never reach
// the game: the read that found one gives no key once play goes on, or, if
// the game waits for a key, goes on waiting.
using KeyObserver = KeyFeed::KeyObserver;

// The terminal's key reads: the key observer, the reads made so far, and a
// recording watched or caught up with instead of the player's keys.
KeyFeed& keyFeed();

// The terminal's title while the game runs, on a terminal that has one and
// keeps the old one to give back; set before the screen opens.
void setWindowTitle(std::string title);


}  // namespace platform::session
