// Whether a recording is the game it says it is, and what it scored: the
// recording read with the game's own parser and replayed with the game's own
// run loop on the headless screen, every check line met, the score counted
// as the local table counts it (the waves the last game lasted).
//
// The game lives in one record per process, so a replay has a process of its
// own (verifier.h): this is what that process runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script_reads.h"
#include "server/game_played.h"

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
    // What the game did with the reads (game_played.h): what makes two
    // recordings one game, and one game the continuation of another.
    std::vector<Act> acts;
    GamePlayed played() const { return GamePlayed{seed, acts}; }
};

// Every read of the replay, before its act is taken: for the tests.
using ReadCheck = std::function<void(platform::ReadKind kind, int key, std::int64_t read)>;

Verdict verifyRecording(std::string_view recording, ReadCheck check = {});

// The act `key` is at read `read` (among the reads made) of the kind given,
// for the game as its record stands; none when the game does nothing with it.
// The record is left as it was.
std::optional<Act> actAt(platform::ReadKind kind, int key, std::int64_t read);

// The verdict as a replay process writes it, and read back: one line, and
// for an accepted game its acts, a line each.
std::string verdictLine(const Verdict& verdict);
Verdict parseVerdictLine(std::string_view text);

}  // namespace server
