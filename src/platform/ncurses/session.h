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
// From initScreen to closeScreen a guard holds the terminal: the four signals
// above only set a flag (the same signal again while the first is still
// waiting restores the terminal at once and exits with 128 + the signal), and
// a crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) restores the terminal
// with bytes and modes prepared in advance, calls the crash hook, and dies by
// the same signal with its default action. Signals ignored when the program
// starts stay ignored. Ctrl-Z and fg are curses' own and repaint the screen.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace platform::session {

// Why a run ended from inside the platform.
enum class EndReason {
    Quit,         // the quit key of the too-small notice: status 0
    HangUp,       // the terminal went away (end of file or an error): status 129
    Signal,       // SIGINT, SIGTERM, SIGHUP or SIGQUIT: status 128 + the signal
    NoTerminal,   // curses could not open the checked terminal: status 2
};

struct RunEnded : std::exception {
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

}  // namespace platform::session
