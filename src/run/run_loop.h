// The run: the game's ticks one after another, reads fed by whatever key
// source the linked backend has (the player, a key script, a recording),
// the recording's check lines verified as their ticks end, until the game
// quits, a check fails, the tick limit comes or the input ends. tenlanes,
// tenlanes-sim, the page and the tests all play their games through it and
// add only what is their own in the hooks: scores, recordings, frames.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "game/main_loop.h"
#include "key_files/key_script.h"

namespace run {

struct Hooks {
    // Before tick `tick` (1, 2, 3, ...) is played.
    std::function<void(std::int64_t tick)> beforeTick;
    // After tick `tick`, before its check line is looked at; what the tick
    // did that the record does not show (a lost game).
    std::function<void(std::int64_t tick, const TickResult&)> afterTick;
    // Whether the check lines still hold for the tick just played: a resumed
    // run's do not once the player has taken over. Always, when not set.
    std::function<bool()> checksHold;
};

struct Settings {
    std::uint32_t seed = 0;
    // The recording's check lines, in increasing tick order.
    std::span<const key_files::Check> checks;
    // Or, for a recording that comes as it is played, check lines that grow
    // (on the game's thread, between ticks) as they come.
    const std::vector<key_files::Check>* growingChecks = nullptr;
    std::int64_t tickLimit = std::numeric_limits<std::int64_t>::max();
    Hooks hooks;
};

struct Outcome {
    enum class Ended {
        Quit,        // the game's quit key, at the end of its tick
        OutOfStep,   // a check line the game does not meet
        TickLimit,   // the last tick asked for was played
        InputEnded,  // the backend ended the run: see `input`
    };
    Ended ended = Ended::Quit;
    std::int64_t ticks = 0;  // ticks played to their end
    // OutOfStep: the check's tick, and what differed.
    std::int64_t outOfStepTick = 0;
    std::string outOfStep;
    // InputEnded: the backend's platform::InputEnded, as thrown, for the
    // program to tell one kind from another with rethrow_exception.
    std::exception_ptr input;
    // The check lines met so far; those after them were never reached.
    std::size_t checksMet = 0;
};

// Starts the game (startUp) and plays it. The screen is open on return or
// not: the program closes it.
Outcome play(const Settings& settings);

// The settings of a game watched as it is played, from its seed: its check
// lines grow as they come (`checks`, which `takeChecks` adds to between
// ticks, once `ticks` have been played), and a check line is written after
// its tick, so at a tick that has one the game waits for it, as for the
// player's next read, until `checkCameFor` says it has come.
Settings watchingAsPlayed(std::uint32_t seed, const std::vector<key_files::Check>& checks,
                          std::function<bool(std::int64_t tick)> checkCameFor,
                          std::function<void(std::int64_t ticks)> takeChecks);

// A recording that has ended with check lines still ahead of it cannot be
// the game it says it is: unless the run is already out of step, it is out
// of step at the first of them.
void failOnChecksLeft(Outcome& outcome, std::span<const key_files::Check> checks);

}  // namespace run
