// How a run is ended from inside the platform. The game has no way out but
// its quit key, so everything else that ends a run (q on the pause panel or
// the too-small notice, a recording that cannot be caught up with, a signal,
// a terminal gone, a window closed) is thrown as RunEnded out of the seam's
// readKey or sleepMs. The program catches it around the game (run::play hands
// it over), closes the screen and exits with exitStatus().
//
// Where nothing may be thrown (the page is built without exceptions), the
// program gives an ending of its own, which endRun calls instead.
#pragma once

#include <functional>

#include "platform/input_ended.h"

namespace platform {

enum class EndReason {
    Quit,           // q on the pause panel, the too-small notice, while watching or catching up: status 0
    HangUp,         // the terminal went away (end of file or an error): status 129
    Signal,         // an ending signal (SIGINT, SIGTERM, ...): status 128 + the signal
    NoTerminal,     // the front end could not open its screen: status 2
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

// Ends the run: throws RunEnded, or calls the program's ending.
[[noreturn]] void endRun(EndReason why, int signal = 0);

// The program's own way to end a run, for a build that cannot throw; it
// never returns. None (the default): endRun throws.
using RunEnding = std::function<void(const RunEnded& end)>;
void setRunEnding(RunEnding ending);

}  // namespace platform
