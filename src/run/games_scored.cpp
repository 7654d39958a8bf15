#include "run/games_scored.h"

#include "state/state.h"

namespace run {

std::optional<int> GamesScored::afterTick(const TickResult& tick) {
    if (tick.lostGameWaves) {
        lost_ = *tick.lostGameWaves;
        began_ = false;
    }
    if (game.waveStarted) began_ = true;
    livesGone_ = game.lives <= 0;
    waveAtTickEnd_ = game.wave;
    return tick.lostGameWaves;
}

// Nothing before the defeat check gives lives back: lives again in a record
// whose last tick left none are the new game's.
bool GamesScored::restartedAtEnd() const { return livesGone_ && game.lives > 0; }

std::optional<int> GamesScored::lastGameScores() const {
    if (livesGone_) return waveAtTickEnd_;
    if (began_) return game.wave;
    return std::nullopt;
}

bool GamesScored::gameInPlayBegan() const { return began_ && !restartedAtEnd(); }

bool GamesScored::lostAGame() const { return lost_.has_value() || restartedAtEnd(); }

std::optional<int> GamesScored::lastLost() const { return restartedAtEnd() ? std::optional(waveAtTickEnd_) : lost_; }

}  // namespace run
