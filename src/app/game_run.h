// The game's ticks, one after another, with what the program keeps an eye
// on between them: the recording's check lines, the digest every 1,000
// ticks, lost games and how the run ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/run_plan.h"
#include "app/score_keeper.h"
#include "key_files/run_end.h"
#include "player_files/recorder.h"

namespace app {

struct RunOutcome {
    enum class Ended { Quit, HangUp, Signal, OutOfStep };
    Ended ended = Ended::Quit;
    int signal = 0;                  // for Signal
    std::int64_t ticks = 0;          // ticks completed
    std::int64_t outOfStepTick = 0;  // for OutOfStep
    std::string outOfStep;           // what differed
    // The game in play at the end had started its first wave; if not, and a
    // game was lost before it in this run, the run ended by defeat and quit.
    // A game being lost as the run ended (at its message) is lost: the new
    // game in play has not begun.
    bool gameBegan = false;
    bool lostAGame = false;
    // The player's keys reached the game: at once in a new game, after the
    // recording's keys in a resumed one, never while watching.
    bool playerTookOver = false;
    // The waves the game the run ended with scores (run/games_scored.h):
    // the one in play if it had begun, or the one being lost as it ended.
    std::optional<int> lastGameScores;
};

// Plays the run to its end. The screen is open on return or not (the caller
// closes it either way). Games lost while the player plays go to `scores`.
// `betweenTicks`, when set, is called on the game's thread before each tick.
RunOutcome playRun(const RunPlan& plan, Mode mode, player_files::Recorder& recorder, ScoreKeeper& scores,
                   const std::function<void()>& betweenTicks = {});

// The wave the game in play is on, as its record stood before the tick in
// play, from any thread (a shared game tells its spectators); 0 before the
// first tick.
int waveSoFar();

// How the recording says a run that ended this way ended.
key_files::Ending howItEnded(const RunOutcome& outcome);

}  // namespace app
