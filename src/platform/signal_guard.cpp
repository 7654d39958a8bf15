// Signal handlers that keep the terminal usable whatever ends the process.
// Everything a handler touches is prepared before it can run, and it calls
// only async-signal-safe functions: write, tcsetattr, signal, raise, _exit.
#include "platform/signal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform {
namespace {

// Every signal whose default action ends the process (Term or Core in
// signal(7)) is guarded, so that none leaves the terminal raw or the
// recording without its end line. SIGKILL cannot be caught, and glibc keeps
// the two real-time signals below SIGRTMIN (32 and 33) for its threads:
// sigaction refuses them (EINVAL), so no handler can be put there.
//
// Signals that end a run cleanly: the handler only notes them, and the next
// read or sleep throws. These end the process without a core by default,
// with the real-time signals SIGRTMIN to SIGRTMAX, known only at run time;
// SIGQUIT, whose default dumps core, is the keyboard's and ends a run the
// same way.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                                  SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
// Signals of a program that cannot go on (a fault, a trap, a system call a
// filter forbids), with those of a limit it ran into (file size, processor
// time): their default dumps core, and the process still dies by them.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP, SIGXFSZ, SIGXCPU};

// How the guard treats each signal number.
enum class Kind : unsigned char { None, Ending, Crash };
struct Kinds {
    Kind of[NSIG] = {};
};

Kinds classify() {
    Kinds k;
    for (int s : kEndingSignals) k.of[s] = Kind::Ending;
    for (int s = SIGRTMIN; s <= SIGRTMAX && s < NSIG; ++s) k.of[s] = Kind::Ending;
    for (int s : kCrashSignals) k.of[s] = Kind::Crash;
    return k;
}
const Kinds kinds = classify();

Kind kindOf(int sig) { return sig > 0 && sig < NSIG ? kinds.of[sig] : Kind::None; }
bool isEndingSignal(int sig) { return kindOf(sig) == Kind::Ending; }

volatile std::sig_atomic_t pending = 0;
// The run ends because its terminal went away, which no signal may have
// said yet: the hang-up's SIGHUP can still be on its way.
bool terminalWentAway = false;

int terminalFd = -1;
termios shellModes{};
volatile std::sig_atomic_t haveModes = 0;

// The bytes are stored before their length, so a handler never sees half of
// them.
char restoreBytes[512];
volatile std::sig_atomic_t restoreLength = 0;

std::atomic<guard::CrashHook> crashHook{nullptr};
static_assert(std::atomic<guard::CrashHook>::is_always_lock_free);

// The pipe an ending signal writes a byte into, so that a wait in poll(2)
// wakes for it even when it comes just before the wait begins.
int wakePipe[2] = {-1, -1};

struct Saved {
    int signal;
    struct sigaction action;
};
Saved saved[NSIG];
int savedCount = 0;

// A stack of its own for the crash handler, so that a stack overflow can
// still restore the terminal.
alignas(16) char alternateStack[64 * 1024];

void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// The terminal as it was found: out of the full-screen picture, cursor back,
// modes back. Safe inside a signal handler.
void restoreTerminalNow() {
    if (terminalFd < 0) return;
    writeAll(terminalFd, restoreBytes, static_cast<std::size_t>(restoreLength));
    if (haveModes) tcsetattr(terminalFd, TCSANOW, &shellModes);
}

void callCrashHook(int sig) {
    if (guard::CrashHook hook = crashHook.load(std::memory_order_relaxed)) hook(sig);
}

void onEndingSignal(int sig) {
    const int savedErrno = errno;
    if (pending != 0) {
        // Still waiting from the first time: the program is stuck, so end it
        // here rather than leave the player without a way out.
        restoreTerminalNow();
        callCrashHook(sig);
        _exit(128 + sig);
    }
    pending = sig;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);  // full: it wakes already
    }
    errno = savedErrno;
}

void onCrashSignal(int sig) {
    restoreTerminalNow();
    callCrashHook(sig);
    // Die by the same signal with its default action, so that shells and
    // core dumps still see the crash. The signal is blocked in here: it
    // strikes when the handler returns (a fault strikes again on return).
    signal(sig, SIG_DFL);
    raise(sig);
}

sigset_t guardedSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s = 1; s < NSIG; ++s)
        if (kindOf(s) != Kind::None) sigaddset(&set, s);
    return set;
}

void take(int sig, void (*handler)(int), int flags) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // Started with the signal ignored (nohup, a wrapper): it stays ignored.
    if (old.sa_handler == SIG_IGN && (old.sa_flags & SA_SIGINFO) == 0) return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = guardedSet();
    // Reads and writes inside curses carry on after a handler; the game's own
    // waits wake on their own, or for the wake pipe.
    action.sa_flags = SA_RESTART | flags;
    if (sigaction(sig, &action, nullptr) == 0) saved[savedCount++] = Saved{sig, old};
}

void useAlternateStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t ours{};
    ours.ss_sp = alternateStack;
    ours.ss_size = sizeof alternateStack;
    sigaltstack(&ours, nullptr);
}

}  // namespace

namespace guard {

void install(int fd, const termios& modes) {
    remove();
    terminalFd = fd;
    shellModes = modes;
    haveModes = 1;
    pending = 0;
    terminalWentAway = false;
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    char stale[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], stale, sizeof stale) > 0) {
    }
    useAlternateStack();
    for (int s = 1; s < NSIG; ++s) {
        if (kindOf(s) == Kind::Ending) take(s, onEndingSignal, 0);
        if (kindOf(s) == Kind::Crash) take(s, onCrashSignal, SA_ONSTACK);
    }
}

void setRestoreBytes(std::string_view bytes) {
    restoreLength = 0;
    const std::size_t n = std::min(bytes.size(), sizeof restoreBytes);
    std::memcpy(restoreBytes, bytes.data(), n);
    restoreLength = static_cast<std::sig_atomic_t>(n);
}

void remove() {
    while (savedCount > 0) {
        --savedCount;
        struct sigaction action = saved[savedCount].action;
        // On the way out because of one signal, or of a terminal that went
        // away: another (a hang-up brings more than one) must not change how
        // the process ends.
        if ((pending != 0 || terminalWentAway) && isEndingSignal(saved[savedCount].signal)) {
            action = {};
            action.sa_handler = SIG_IGN;
        }
        sigaction(saved[savedCount].signal, &action, nullptr);
    }
    haveModes = 0;
    restoreLength = 0;
    terminalFd = -1;
}

int pendingSignal() { return pending; }

int wakeFd() { return wakePipe[0]; }

void noteTerminalGone() { terminalWentAway = true; }

void setCrashHook(CrashHook hook) { crashHook.store(hook, std::memory_order_relaxed); }

bool isCrashSignal(int signal) { return kindOf(signal) == Kind::Crash; }

}  // namespace guard
}  // namespace platform
