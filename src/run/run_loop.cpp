/*
 * Runs a game from its seed, tick after tick, and compares the state's digest with the recording's
 * check lines as their ticks end. play keeps its progress in the Outcome it returns, where
 * checksMet is both a count and the index of the next check. watchingAsPlayed prepares settings
 * for play whose checks grow between ticks; failOnChecksLeft judges play's outcome afterwards,
 * against the same checks.
 */
#include "run/run_loop.h"

#include "key_files/recording_writer.h"
#include "platform/input_ended.h"
#include "platform/key_feed.h"
#include "platform/seam.h"
#include "state/digest.h"
#include "state/state.h"

namespace run {

Outcome play(const Settings& settings) {
    const Hooks& hooks = settings.hooks;
    std::span<const key_files::Check> checks = settings.checks;
    Outcome out;
    try {
        startUp(settings.seed);
        while (out.ticks < settings.tickLimit) {
            if (hooks.beforeTick) hooks.beforeTick(out.ticks + 1);
            platform::beginTick();  // the tick's first read is its own; the others are placement passes
            const TickResult tick = runTick();
            ++out.ticks;
            if (hooks.afterTick) hooks.afterTick(out.ticks, tick);
            // Taken anew after afterTick, which may have added to the vector: growth can move its
            // storage and leave the earlier span dangling.
            if (settings.growingChecks != nullptr) checks = *settings.growingChecks;
            // Only the next unmet check is compared, by equality. With checks at ticks 100 and
            // 200, checksMet turns 1 as tick 100 ends. A check whose tick goes by unmet stays next
            // and holds back those after it.
            if (out.checksMet < checks.size() && checks[out.checksMet].tick == out.ticks &&
                (!hooks.checksHold || hooks.checksHold())) {
                const key_files::Check& check = checks[out.checksMet];
                const std::uint64_t digest = gameDigest();
                if (digest != check.digest) {
                    out.ended = Outcome::Ended::OutOfStep;
                    out.outOfStepTick = check.tick;
                    out.outOfStep = "the recording says " + digestText(check.digest) + ", this game gives " +
                                    digestText(digest);
                    return out;
                }
                ++out.checksMet;
            }
            // The quit key's tick runs to its end, and so does its check.
            if (game.quitRequested) return out;
        }
        out.ended = Outcome::Ended::TickLimit;
    } catch (const platform::InputEnded&) {
        // The tick it ended in is not counted: it never reached its end.
        out.ended = Outcome::Ended::InputEnded;
        out.input = std::current_exception();
    }
    return out;
}

Settings watchingAsPlayed(std::uint32_t seed, const std::vector<key_files::Check>& checks,
                          std::function<bool(std::int64_t tick)> checkCameFor,
                          std::function<void(std::int64_t ticks)> takeChecks) {
    Settings settings;
    settings.seed = seed;
    // Only the address is kept, so `checks` must outlive the run.
    settings.growingChecks = &checks;
    settings.hooks.afterTick = [checkCameFor = std::move(checkCameFor), takeChecks = std::move(takeChecks)](
                                   std::int64_t tick, const TickResult&) {
        // The wait comes before takeChecks, so that play finds this tick's check in the list when
        // it looks, right after this hook.
        if (tick % key_files::kCheckEvery == 0)
            platform::keyFeed().awaitLive([&] { return checkCameFor(tick); });
        takeChecks(tick);
    };
    return settings;
}

void failOnChecksLeft(Outcome& outcome, std::span<const key_files::Check> checks) {
    // Checks are met in order: with 3 of 5 met, checks[3] is the first left.
    if (outcome.ended == Outcome::Ended::OutOfStep || outcome.checksMet >= checks.size()) return;
    outcome.ended = Outcome::Ended::OutOfStep;
    outcome.outOfStepTick = checks[outcome.checksMet].tick;
    outcome.outOfStep = "the recording has a check at tick " + std::to_string(outcome.outOfStepTick) +
                        ", but the game ended after tick " + std::to_string(outcome.ticks);
}

}  // namespace run
