#include "app/crash_note.h"

#include <string.h>  // sigabbrev_np
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

#include "platform/key_feed.h"
#include "platform/signal_guard.h"
#include "key_files/key_script.h"
#include "key_files/run_end.h"

namespace app {
namespace {

std::atomic<int> recordingFd{-1};

using key_files::RunEnd;

// How every signal ends a run, made before any handler can need it: the
// handler makes nothing but the line itself.
struct Death {
    RunEnd way = RunEnd::Crash;
    char name[32] = "UNKNOWN";
};
Death deaths[NSIG];
const Death kUnknownDeath;
std::atomic<bool> deathsMade{false};

// Fills the table once. The flag is set only after the last entry, so a handler that sees it true
// finds every name complete.
void makeDeaths() {
    if (deathsMade.load()) return;
    for (int s = 1; s < NSIG; ++s) {
        const key_files::Ending ending = signalEnding(s);
        deaths[s].way = ending.way;
        std::snprintf(deaths[s].name, sizeof deaths[s].name, "%s", ending.signal.c_str());
    }
    deathsMade.store(true);
}

const Death& howItDied(int sig) {
    return sig > 0 && sig < NSIG && deathsMade.load() ? deaths[sig] : kUnknownDeath;
}

// The handler reads the key feed's count of reads.
static_assert(platform::KeyFeed::ReadCount::is_always_lock_free);

void onDeath(int sig) {
    const int fd = recordingFd.exchange(-1);
    if (fd < 0) return;
    // A read the format cannot hold: the recording stays whole without it.
    if (platform::keyFeed().readsMadeSoFar() > key_files::kMaxScriptRead) return;
    char line[96];
    const Death& death = howItDied(sig);
    const std::size_t n =
        key_files::writeEndLine(line, sizeof line, platform::keyFeed().readsMadeSoFar(), death.way, death.name);
    if (n > 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line, n);
    }
}

}  // namespace

key_files::Ending signalEnding(int signal) {
    using key_files::RunEnd;
    if (signal == SIGHUP) return {RunEnd::HangUp, {}};
    const char* name = sigabbrev_np(signal);
    return {platform::guard::isCrashSignal(signal) ? RunEnd::Crash : RunEnd::Signal,
            name != nullptr ? std::string("SIG") + name : std::to_string(signal)};
}

void writeEndLineOnCrash(int fd) {
    if (fd >= 0) makeDeaths();
    recordingFd.store(fd);
    platform::guard::setCrashHook(fd >= 0 ? onDeath : nullptr);
}

}  // namespace app
