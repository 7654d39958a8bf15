#include "app/crash_note.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "app/front_end.h"
#include "platform/ncurses/session.h"
#include "key_files/key_script.h"
#include "key_files/run_end.h"

namespace app {
namespace {

std::atomic<int> recordingFd{-1};

using key_files::RunEnd;

// How each signal ends a run, with fixed names: nothing is made in the
// handler but the line itself.
struct Death {
    int signal;
    RunEnd way;
    const char* name;
};
constexpr Death kDeaths[] = {
    {SIGSEGV, RunEnd::Crash, "SIGSEGV"},   {SIGABRT, RunEnd::Crash, "SIGABRT"},
    {SIGBUS, RunEnd::Crash, "SIGBUS"},     {SIGFPE, RunEnd::Crash, "SIGFPE"},
    {SIGILL, RunEnd::Crash, "SIGILL"},     {SIGXFSZ, RunEnd::Crash, "SIGXFSZ"},
    {SIGXCPU, RunEnd::Crash, "SIGXCPU"},   {SIGHUP, RunEnd::HangUp, ""},
    {SIGINT, RunEnd::Signal, "SIGINT"},    {SIGQUIT, RunEnd::Signal, "SIGQUIT"},
    {SIGTERM, RunEnd::Signal, "SIGTERM"},  {SIGUSR1, RunEnd::Signal, "SIGUSR1"},
    {SIGUSR2, RunEnd::Signal, "SIGUSR2"},  {SIGALRM, RunEnd::Signal, "SIGALRM"},
    {SIGPIPE, RunEnd::Signal, "SIGPIPE"},  {SIGVTALRM, RunEnd::Signal, "SIGVTALRM"},
    {SIGPROF, RunEnd::Signal, "SIGPROF"},
};
constexpr Death kUnknownDeath = {0, RunEnd::Crash, "UNKNOWN"};

const Death& howItDied(int sig) {
    for (const Death& d : kDeaths)
        if (d.signal == sig) return d;
    return kUnknownDeath;
}

void onDeath(int sig) {
    const int fd = recordingFd.exchange(-1);
    if (fd < 0) return;
    // A read the format cannot hold: the recording stays whole without it.
    if (app::keyFeed().readsMadeSoFar() > key_files::kMaxScriptRead) return;
    char line[96];
    const Death& death = howItDied(sig);
    const std::size_t n =
        key_files::writeEndLine(line, sizeof line, app::keyFeed().readsMadeSoFar(), death.way, death.name);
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
