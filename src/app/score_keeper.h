// Scoring the games of a run: each lost game goes into the table as soon as
// it is lost, and the game in play when the run ends goes in then; after the
// screen is restored, one line tells how the last of them went.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player_files/scores.h"

namespace app {

class ScoreKeeper {
public:
    // `folder` is the state folder (none: nowhere to keep scores);
    // `recording` the path of this run's recording, empty when there is none.
    ScoreKeeper(std::optional<std::string> folder, std::uint32_t seed, std::string recording);

    // A game that lasted `waves` waves, as the defeat message counts them.
    void score(int waves);

    // The run went on with a game its recording's first run scored: the next
    // game scored is that one, and takes the place of its earlier entry.
    void continues(player_files::ContinuedGame game) { continued_ = std::move(game); }

    // "You lasted 7 waves. Your best: 12." for the last game scored.
    std::optional<std::string> summary() const;
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    std::optional<std::string> folder_;
    std::uint32_t seed_;
    std::string recording_;
    std::optional<player_files::ContinuedGame> continued_;
    std::optional<int> lastWaves_;
    int best_ = 0;
    std::vector<std::string> warnings_;
};

}  // namespace app
