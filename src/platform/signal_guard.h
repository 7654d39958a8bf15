// The guard every front end with a player keeps while its screen is open:
// every signal whose default ends the process is caught, so that none ends a
// run without its recording's end line or leaves a terminal raw.
//
// The ending signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the
// real-time signals SIGRTMIN to SIGRTMAX) only set a flag, which the front
// end's waits look at: the run then ends with status 128 + the signal. The
// same signal again while the first still waits restores the terminal at
// once and exits with that status. A crash (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL, SIGSYS, SIGTRAP, and the limits SIGXFSZ and SIGXCPU) restores the
// terminal with bytes and modes prepared in advance, calls the crash hook,
// and dies by the same signal with its default action. Signals ignored when
// the program starts stay ignored.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform::guard {

// Takes over the ending and crash signals. `shellModes` are the terminal's
// modes as they were found, put back on `terminalFd` by a handler that
// restores the terminal; -1 for a front end without a terminal.
void install(int terminalFd, const termios& shellModes);
// The bytes a handler writes to the terminal to restore it (attributes,
// cursor, keypad, main screen), made in advance; at most a few hundred.
void setRestoreBytes(std::string_view bytes);
// Gives the signals back to what they were before install.
void remove();
// The ending signal waiting to be acted on, or 0.
int pendingSignal();
// A descriptor that becomes readable when an ending signal comes, for a
// wait that sleeps in poll(2) until then instead of waking to look; -1
// before install.
int wakeFd();
// The run ends because the terminal went away: like a pending signal, it
// leaves the ending signals ignored on the way out (remove).
void noteTerminalGone();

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

}  // namespace platform::guard
