#include "app/game_run.h"

#include <string.h>  // sigabbrev_np

#include <algorithm>
#include <csignal>

#include "app/front_end.h"
#include "game/main_loop.h"
#include "platform/ncurses/session.h"
#include "state/digest.h"
#include "state/state.h"

namespace app {
namespace {

namespace session = platform::session;

// The last read that belongs to the recording a resumed run catches up with.
long recordingsLastRead(const RunPlan& plan) {
    if (plan.lastRead >= 0) return plan.lastRead;
    long last = 0;
    for (const auto& e : plan.script.events) last = std::max(last, e.read);
    return last;
}

}  // namespace

RunOutcome playRun(const RunPlan& plan, Mode mode, Recorder& recorder, ScoreKeeper& scores) {
    RunOutcome out;
    const auto& checks = plan.script.checks;
    std::size_t nextCheck = 0;
    const long recordingEnds = mode == Mode::Play ? 0 : recordingsLastRead(plan);
    const std::int64_t lastCheckTick = checks.empty() ? 0 : checks.back().tick;
    int wavesAtTickStart = 0;  // kept into the next tick
    try {
        startUp(plan.seed);
        while (!game.quitRequested) {
            // A game lost in the ticks a resumed run catches up with was
            // scored when it was first played.
            const bool players = mode == Mode::Play || (mode == Mode::Resume &&
                                                        app::readsMadeSoFar() + 1 > recordingEnds);
            if (players && !out.playerTookOver) {
                out.playerTookOver = true;
                // The game in play is the one the recording's run scored
                // when it ended, if it had begun: during the last tick read
                // from the recording, or at its end.
                if (mode == Mode::Resume && out.gameBegan)
                    scores.continues({plan.recordingPath, plan.seed, std::min(wavesAtTickStart, game.wave),
                                      std::max(wavesAtTickStart, game.wave)});
            }
            wavesAtTickStart = game.wave;

            const TickResult tick = runTick();
            ++out.ticks;

            if (tick.lostGameWaves) {
                out.lostAGame = true;
                out.gameBegan = false;
                if (players) scores.score(*tick.lostGameWaves);
            }
            if (game.waveStarted) out.gameBegan = true;
            // The quit tick's record differs from a resumed run's, which
            // drops the quit key: no check line for it.
            if (!game.quitRequested) recorder.tickDone(out.ticks, gameDigest);

            // The recording's checks hold for the ticks it covers; once a
            // resumed run is the player's, nothing old checks it.
            if (!(mode == Mode::Resume && players) && nextCheck < checks.size() &&
                checks[nextCheck].tick == out.ticks) {
                const std::uint64_t digest = gameDigest();
                if (digest != checks[nextCheck].digest) {
                    out.ended = RunOutcome::Ended::OutOfStep;
                    out.outOfStepTick = out.ticks;
                    out.outOfStep = "the recording says " + digestText(checks[nextCheck].digest) +
                                    ", this game gives " + digestText(digest);
                    out.wavesAtEnd = game.wave;
                    return out;
                }
                ++nextCheck;
            }
            // A watched recording that does not say where it ended ends after
            // its last key and its last check.
            if (mode == Mode::Replay && plan.lastRead < 0 && app::readsMadeSoFar() >= recordingEnds &&
                out.ticks >= lastCheckTick)
                app::showEndOfRecording();
        }
        // A watched game that ends by its recorded quit key keeps its last
        // picture with the notice, as every other end of a recording does.
        if (mode == Mode::Replay) app::showEndOfRecording();
    } catch (const session::RunEnded& end) {
        switch (end.reason) {
            case session::EndReason::Quit: out.ended = RunOutcome::Ended::Quit; break;
            case session::EndReason::HangUp: out.ended = RunOutcome::Ended::HangUp; break;
            case session::EndReason::Signal:
                out.ended = end.signal == SIGHUP ? RunOutcome::Ended::HangUp : RunOutcome::Ended::Signal;
                out.signal = end.signal;
                break;
            case session::EndReason::NoTerminal:
            case session::EndReason::CannotCatchUp: throw;
        }
    }
    out.wavesAtEnd = game.wave;
    // A check line beyond where the watched recording ended can never be met:
    // the recording is refused as tenlanes-sim refuses it.
    if (mode == Mode::Replay && app::recordingRanOut() && nextCheck < checks.size()) {
        out.ended = RunOutcome::Ended::OutOfStep;
        out.outOfStepTick = checks[nextCheck].tick;
        out.outOfStep = "the recording has a check at tick " + std::to_string(checks[nextCheck].tick) +
                        ", but the game ended after tick " + std::to_string(out.ticks);
    }
    return out;
}

std::string howItEnded(const RunOutcome& outcome) {
    switch (outcome.ended) {
        case RunOutcome::Ended::Quit: return !outcome.gameBegan && outcome.lostAGame ? "defeat-and-quit" : "quit";
        case RunOutcome::Ended::HangUp: return "hangup";
        case RunOutcome::Ended::Signal:
            if (const char* name = sigabbrev_np(outcome.signal)) return std::string("signal SIG") + name;
            return "signal " + std::to_string(outcome.signal);
        case RunOutcome::Ended::OutOfStep: return "quit";
    }
    return "quit";
}

}  // namespace app
