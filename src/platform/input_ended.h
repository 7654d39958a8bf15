// How a run ends from inside the seam. The game has no way out but its quit
// key, so when no more reads can be made (a key script or a recording has
// run out, the player quit from a screen of the program, a signal came, the
// terminal went away) an InputEnded is thrown out of readKey or sleepMs. Its
// kind says why; the run loop catches them all as one and hands the kind to
// the program.
#pragma once

#include <exception>

namespace platform {

struct InputEnded : std::exception {
    const char* what() const noexcept override { return "the input ended"; }
};

// A run played from a key script (the headless front end) ends with one of
// these. InputExhausted: a read that can never get a key (a waiting read, or
// a placement pass's, with no key left to come), or a read past the last one
// the script has.
struct InputExhausted : InputEnded {
    const char* what() const noexcept override { return "no key can come"; }
};
// A placement pass beyond kMaxIdlePlacementPasses in a row without a key.
struct PlacementIdle : InputEnded {
    const char* what() const noexcept override { return "placement found no key"; }
};

}  // namespace platform
