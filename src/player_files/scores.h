// The ten best games, kept in the state folder's file "scores": one game a
// line, with the waves it lasted, when it ended, its seed and its recording.
//
//   # tenlanes scores: waves, ended (UTC), seed, recording
//   12	2026-12-16T02:19:52Z	12345	/home/ann/.local/state/tenlanes/recordings/...
//
// Two games that end at once both count: a writer holds an exclusive lock on
// "scores.lock" while it reads the table, adds its game and puts the new
// table in place (written beside it, synced, renamed over it). A file that
// cannot be read as scores is moved aside to "scores.bad", never dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace player_files {

struct Score {
    int waves;
    std::string ended;      // "2026-12-16T02:19:52Z"
    std::uint32_t seed;
    std::string recording;  // a path, or "-" when the game was not recorded
};

inline constexpr std::size_t kScoresKept = 10;

struct ScoreTable {
    std::vector<Score> scores;          // best first
    std::vector<std::string> warnings;  // one line each, for after the screen is restored
    bool ok = true;                     // false: the table could not be read or written
};

// The game a resumed run goes on with, as its first run scored it when it
// ended: the new score takes that entry's place, so that one game holds one
// place in the table however often it is resumed.
struct ContinuedGame {
    std::string recording;  // the recording the run resumed
    std::uint32_t seed;
    // The waves it was scored with lie in this range: a run that ended in
    // the middle of a tick (a signal, or q on the pause panel) scored the
    // wave before that tick's check for a cleared wave; the quit key, the
    // wave after it.
    int fewestWaves;
    int mostWaves;
};

// Adds a game to the table in `folder` and gives the table as it now is.
// With `continued`, the newest entry of that game (same seed, same recording
// file, waves in range) goes: it was the same game, stopped earlier.
ScoreTable addScore(const std::string& folder, const Score& score,
                    const std::optional<ContinuedGame>& continued = std::nullopt);

// The table in `folder`, read under a shared lock; empty if there is none.
ScoreTable readScores(const std::string& folder);

// The table as text for --scores, each column sized to its entries; a
// recording that lies in `recordingsFolder` is shown by its file name.
std::string formatScores(const std::vector<Score>& scores, const std::string& recordingsFolder = {});

// "2026-12-16T02:19:52Z" for now.
std::string timestampNow();

}  // namespace player_files
