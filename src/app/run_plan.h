// What a run of tenlanes plays: a new game, a recording to watch, or a
// recorded game to go on with. Worked out before the screen opens, so that a
// bad or missing recording is refused with one line and exit status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/options.h"
#include "key_files/key_script.h"

namespace app {

struct RunPlan {
    std::uint32_t seed = 1;
    std::string recordingPath;      // the recording played back, if any
    key_files::KeyScript script;    // its keys, checks and end
    long lastRead = -1;             // the recording's last read, -1 when it does not say
    bool gameBegan = true;          // its game left in play had begun its first wave
};

struct PlanResult {
    RunPlan plan;
    std::string error;  // one line; empty when the run can go ahead
};

// `clockSeed` is the seed a new game takes when --seed is not given.
PlanResult planRun(const Options& options, std::uint32_t clockSeed);

// A recording that --resume may go on with: it ended by quitting, a hang-up
// or a signal, not by a crash.
bool resumable(const key_files::KeyScript& script);

}  // namespace app
