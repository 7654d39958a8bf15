/*
 * Gives a thrown RunEnded its short text and its process exit status, each picked by a switch over
 * the stored reason.
 */
#include "platform/ncurses/session.h"

#include <csignal>

namespace platform::session {

const char* RunEnded::what() const noexcept {
    switch (reason) {
        case EndReason::Quit: return "quit";
        case EndReason::HangUp: return "the terminal went away";
        case EndReason::Signal: return "ended by a signal";
        case EndReason::NoTerminal: return "cannot open the terminal";
        case EndReason::CannotCatchUp: return "placement found no key in 1000000 passes in a row";
    }
    // Reached only with a value that is no enumerator; without a default case, compilers can warn
    // of one left out.
    return "ended";
}

int RunEnded::exitStatus() const {
    switch (reason) {
        case EndReason::Quit: return 0;
        case EndReason::HangUp: return 128 + SIGHUP;  // as if by a hang-up signal
        // SIGTERM, 15, gives 143, as shells report it.
        case EndReason::Signal: return 128 + signal;
        case EndReason::NoTerminal:
        case EndReason::CannotCatchUp: return 2;
    }
    return 1;
}

}  // namespace platform::session
