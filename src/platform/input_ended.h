// How a backend ends a run from inside the seam. The game has no way out but
// its quit key, so when a backend can give no more reads (a key script or a
// recording has run out, the player quit from a screen of the program, a
// signal came, the terminal went away) it throws an InputEnded out of readKey
// or sleepMs. Each backend throws its own kind, which says why; the run loop
// catches them all as one and hands the kind to the program.
#pragma once

#include <exception>

namespace platform {

struct InputEnded : std::exception {
    const char* what() const noexcept override { return "the input ended"; }
};

}  // namespace platform
