// Whether a recording is the game it says it is, and what it scored: the
// recording read with the game's own parser and replayed with the game's own
// run loop on the headless screen, every check line met, the score counted
// as the local table counts it (the waves the last game lasted).
//
// The game lives in one record per process, so a replay has a process of its
// own (verifier.h): this is what that process runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/game_story.h"

namespace server {

// No game takes this many ticks to play: a recording that does is refused.
inline constexpr std::int64_t kMaxVerifiedTicks = 5'000'000;

struct Verdict {
    bool accepted = false;
    std::string reason;      // refused: one line saying why
    int waves = 0;           // accepted: the waves the last game lasted
    std::uint32_t seed = 0;
    std::int64_t ticks = 0;  // ticks replayed
    // The game's keys and seed, whatever the comments and line ends around
    // them: the same game sent twice is one game.
    std::string gameHash;    // SHA-256, 64 lowercase hex digits
    // Accepted: what the replay saw of the game that scored (game_story.h),
    // written on a line of its own after the verdict's.
    GameStory story;
};

Verdict verifyRecording(std::string_view recording);

// The verdict as the one line a replay process writes, and read back.
std::string verdictLine(const Verdict& verdict);
Verdict parseVerdictLine(std::string_view line);

}  // namespace server
