/*
 * Hands each finished game to addScore and keeps what the closing summary needs. The best figure
 * starts at zero, rises with the games of this run and takes in the top row of the returned table.
 * Warnings gather without repeats.
 */
#include "app/score_keeper.h"

#include <algorithm>

namespace app {

ScoreKeeper::ScoreKeeper(std::optional<std::string> folder, std::uint32_t seed, std::string recording)
    : folder_(std::move(folder)), seed_(seed), recording_(std::move(recording)) {}

void ScoreKeeper::score(int waves) {
    lastWaves_ = waves;
    best_ = std::max(best_, waves);
    if (!folder_) {
        if (warnings_.empty()) warnings_.push_back("tenlanes: no home folder to keep scores in");
        return;
    }
    const player_files::Score score{waves, player_files::timestampNow(), seed_, recording_.empty() ? "-" : recording_};
    const player_files::ScoreTable table = addScore(*folder_, score, continued_);
    // A continued game replaces its earlier entry just once; later games of the run are added as
    // rows of their own.
    continued_.reset();
    for (const std::string& w : table.warnings)
        if (std::find(warnings_.begin(), warnings_.end(), w) == warnings_.end()) warnings_.push_back(w);
    if (!table.scores.empty()) best_ = std::max(best_, table.scores.front().waves);
}

std::optional<std::string> ScoreKeeper::summary() const {
    if (!lastWaves_) return std::nullopt;
    const auto waves = [](int n) { return std::to_string(n) + (n == 1 ? " wave" : " waves"); };
    return "You lasted " + waves(*lastWaves_) + ". Your best: " + std::to_string(best_) + ".";
}

}  // namespace app
