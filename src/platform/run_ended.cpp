/*
 * Turns the reason a run ended into a message and an exit status, and ends the run through the
 * ending given to setRunEnding, or by a throw when none is set.
 */
#include "platform/run_ended.h"

#include <csignal>
#include <exception>
#include <utility>

namespace platform {
namespace {

RunEnding programsEnding;

}  // namespace

const char* RunEnded::what() const noexcept {
    switch (reason) {
        case EndReason::Quit: return "quit";
        case EndReason::HangUp: return "the terminal went away";
        case EndReason::Signal: return "ended by a signal";
        case EndReason::NoTerminal: return "cannot open the terminal";
        case EndReason::CannotCatchUp: return "placement found no key in 1000000 passes in a row";
    }
    // Reached only by a value outside the enumerators, since the switch has no default.
    return "ended";
}

int RunEnded::exitStatus() const {
    switch (reason) {
        case EndReason::Quit: return 0;
        case EndReason::HangUp: return 128 + SIGHUP;  // as if by a hang-up signal
        // SIGINT, number 2, gives 130, as a shell reports it.
        case EndReason::Signal: return 128 + signal;
        case EndReason::NoTerminal:
        case EndReason::CannotCatchUp: return 2;
    }
    return 1;
}

void endRun(EndReason why, int signal) {
    const RunEnded end(why, signal);
    if (programsEnding) {
        programsEnding(end);
        std::terminate();  // the program's ending never returns
    }
    throw end;
}

// An empty `ending` makes endRun throw again.
void setRunEnding(RunEnding ending) { programsEnding = std::move(ending); }

}  // namespace platform
