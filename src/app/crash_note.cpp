#include "app/crash_note.h"

#include <string.h>  // sigabbrev_np
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "app/front_end.h"
#include "platform/ncurses/session.h"
#include "key_files/key_script.h"

namespace app {
namespace {

std::atomic<int> recordingFd{-1};

// The words for every signal, made before any handler can need them: the
// handler makes nothing but the line itself.
struct Endings {
    char of[NSIG][32] = {};
};
Endings endings;
std::atomic<bool> endingsMade{false};

void makeEndings() {
    if (endingsMade.load()) return;
    for (int s = 1; s < NSIG; ++s) std::snprintf(endings.of[s], sizeof endings.of[s], "%s", signalEnding(s).c_str());
    endingsMade.store(true);
}

const char* howItDied(int sig) {
    if (sig > 0 && sig < NSIG && endings.of[sig][0] != '\0') return endings.of[sig];
    return "crash UNKNOWN";
}

void onDeath(int sig) {
    const int fd = recordingFd.exchange(-1);
    if (fd < 0) return;
    char line[96];
    const std::size_t n =
        key_files::writeEndLine(line, sizeof line, app::keyFeed().readsMadeSoFar(), howItDied(sig));
    if (n > 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line, n);
    }
}

}  // namespace

std::string signalEnding(int signal) {
    if (signal == SIGHUP) return "hangup";
    const char* name = sigabbrev_np(signal);
    return std::string(platform::session::isCrashSignal(signal) ? "crash " : "signal ") +
           (name != nullptr ? std::string("SIG") + name : std::to_string(signal));
}

void writeEndLineOnCrash(int fd) {
    if (fd >= 0) makeEndings();
    recordingFd.store(fd);
    platform::session::setCrashHook(fd >= 0 ? onDeath : nullptr);
}

}  // namespace app
