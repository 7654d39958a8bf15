#include "app/crash_note.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "app/front_end.h"
#include "platform/ncurses/session.h"
#include "key_files/key_script.h"

namespace app {
namespace {

std::atomic<int> recordingFd{-1};

// Fixed texts: nothing is made in the handler but the line itself.
const char* howItDied(int sig) {
    switch (sig) {
        case SIGSEGV: return "crash SIGSEGV";
        case SIGABRT: return "crash SIGABRT";
        case SIGBUS: return "crash SIGBUS";
        case SIGFPE: return "crash SIGFPE";
        case SIGILL: return "crash SIGILL";
        case SIGXFSZ: return "crash SIGXFSZ";
        case SIGXCPU: return "crash SIGXCPU";
        case SIGHUP: return "hangup";
        case SIGINT: return "signal SIGINT";
        case SIGQUIT: return "signal SIGQUIT";
        case SIGTERM: return "signal SIGTERM";
        case SIGUSR1: return "signal SIGUSR1";
        case SIGUSR2: return "signal SIGUSR2";
        case SIGALRM: return "signal SIGALRM";
        case SIGPIPE: return "signal SIGPIPE";
        case SIGVTALRM: return "signal SIGVTALRM";
        case SIGPROF: return "signal SIGPROF";
        default: return "crash UNKNOWN";
    }
}

void onDeath(int sig) {
    const int fd = recordingFd.exchange(-1);
    if (fd < 0) return;
    // A read the format cannot hold: the recording stays whole without it.
    if (app::keyFeed().readsMadeSoFar() > key_files::kMaxScriptRead) return;
    char line[96];
    const std::size_t n =
        key_files::writeEndLine(line, sizeof line, app::keyFeed().readsMadeSoFar(), howItDied(sig));
    if (n > 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line, n);
    }
}

}  // namespace

void writeEndLineOnCrash(int fd) {
    recordingFd.store(fd);
    platform::session::setCrashHook(fd >= 0 ? onDeath : nullptr);
}

}  // namespace app
