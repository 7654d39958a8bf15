#include "app/game_run.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>
#include <optional>

#include "app/crash_note.h"
#include "game/main_loop.h"
#include "platform/key_feed.h"
#include "platform/run_ended.h"
#include "run/games_scored.h"
#include "run/run_loop.h"
#include "state/state.h"

namespace app {
namespace {

using platform::EndReason;
using platform::keyFeed;

// The last read that belongs to the recording a resumed run catches up with.
long recordingsLastRead(const RunPlan& plan) {
    if (plan.lastRead >= 0) return plan.lastRead;
    long last = 0;
    for (const auto& e : plan.script.events) last = std::max(last, e.read);
    return last;
}

// How the platform ended the run. The ends that are not the run's (no
// terminal to open, a recording that cannot be caught up with) go on up.
void noteEnd(const platform::RunEnded& end, RunOutcome& out) {
    switch (end.reason) {
        case EndReason::Quit: out.ended = RunOutcome::Ended::Quit; return;
        case EndReason::HangUp: out.ended = RunOutcome::Ended::HangUp; return;
        case EndReason::Signal:
            out.ended = end.signal == SIGHUP ? RunOutcome::Ended::HangUp : RunOutcome::Ended::Signal;
            out.signal = end.signal;
            return;
        case EndReason::NoTerminal:
        case EndReason::CannotCatchUp: throw end;
    }
}

// The game's wave for other threads: set on the game's thread alone.
std::atomic<int> waveInPlay{0};

}  // namespace

int waveSoFar() { return waveInPlay.load(std::memory_order_relaxed); }

RunOutcome playRun(const RunPlan& plan, Mode mode, player_files::Recorder& recorder, ScoreKeeper& scores,
                   const std::function<void()>& betweenTicks) {
    RunOutcome out;
    const auto& checks = plan.script.checks;
    const long recordingEnds = mode == Mode::Play ? 0 : recordingsLastRead(plan);
    const std::int64_t lastCheckTick = checks.empty() ? 0 : checks.back().tick;
    int wavesAtTickStart = 0;  // kept into the next tick
    bool players = false;      // the tick in play reads the player's keys
    run::GamesScored scored;

    run::Settings settings;
    settings.seed = plan.seed;
    settings.checks = checks;
    run::Hooks& hooks = settings.hooks;
    hooks.beforeTick = [&](std::int64_t tick) {
        // A watched recording that does not say where it ended ends after
        // its last key and its last check.
        if (mode == Mode::Replay && plan.lastRead < 0 && tick > 1 && keyFeed().readsMadeSoFar() >= recordingEnds &&
            tick - 1 >= lastCheckTick)
            keyFeed().showEndOfRecording();
        // A game lost in the ticks a resumed run catches up with was scored
        // when it was first played.
        players = mode == Mode::Play || (mode == Mode::Resume && keyFeed().readsMadeSoFar() + 1 > recordingEnds);
        if (players && !out.playerTookOver) {
            out.playerTookOver = true;
            // The game in play is the one the recording's run scored when it
            // ended, if it had begun: during the last tick read from the
            // recording, or at its end.
            if (mode == Mode::Resume && scored.gameInPlayBegan())
                scores.continues({plan.recordingPath, plan.seed, std::min(wavesAtTickStart, game.wave),
                                  std::max(wavesAtTickStart, game.wave)});
        }
        wavesAtTickStart = game.wave;
        waveInPlay.store(game.wave, std::memory_order_relaxed);
        if (betweenTicks) betweenTicks();
    };
    hooks.afterTick = [&](std::int64_t ticks, const TickResult& tick) {
        if (const std::optional<int> lost = scored.afterTick(tick); lost && players) scores.score(*lost);
        // Once the player's first tick has been played (and shown), the
        // recording holds a game of the player's own: it takes the place of
        // the file --record named, if one was there.
        if (out.playerTookOver) recorder.keep();
        recorder.tickDone(ticks);
    };
    // The recording's checks hold for the ticks it covers; once a resumed run
    // is the player's, nothing old checks it.
    hooks.checksHold = [&] { return !(mode == Mode::Resume && players); };

    run::Outcome played = run::play(settings);
    try {
        if (played.ended == run::Outcome::Ended::InputEnded) std::rethrow_exception(played.input);
        // A watched game that ends by its recorded quit key keeps its last
        // picture with the notice, as every other end of a recording does.
        if (played.ended == run::Outcome::Ended::Quit && mode == Mode::Replay) keyFeed().showEndOfRecording();
    } catch (const platform::RunEnded& end) {
        noteEnd(end, out);
    }
    out.ticks = played.ticks;
    // A run that ended while a game was being lost (at its message, say)
    // ends with that game, whatever new game the record holds.
    out.gameBegan = scored.gameInPlayBegan();
    out.lostAGame = scored.lostAGame();
    out.lastGameScores = scored.lastGameScores();
    // A check line beyond where the watched recording ended can never be met:
    // the recording is refused as tenlanes-sim refuses it.
    if (mode == Mode::Replay && keyFeed().recordingRanOut()) run::failOnChecksLeft(played, checks);
    if (played.ended == run::Outcome::Ended::OutOfStep) {
        out.ended = RunOutcome::Ended::OutOfStep;
        out.outOfStepTick = played.outOfStepTick;
        out.outOfStep = played.outOfStep;
    }
    return out;
}

key_files::Ending howItEnded(const RunOutcome& outcome) {
    using key_files::RunEnd;
    switch (outcome.ended) {
        case RunOutcome::Ended::Quit: return key_files::endingByQuitting(outcome.gameBegan, outcome.lostAGame);
        case RunOutcome::Ended::HangUp: return {RunEnd::HangUp, {}};
        case RunOutcome::Ended::Signal: return signalEnding(outcome.signal);
        case RunOutcome::Ended::OutOfStep: return {RunEnd::Quit, {}};
    }
    return {RunEnd::Quit, {}};
}

}  // namespace app
