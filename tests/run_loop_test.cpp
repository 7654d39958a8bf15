// The run loop every program plays with: how a run ends, the check lines it
// verifies (and when it does not), and the tick the backend ends it in.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <vector>

#include "platform/key_codes.h"
#include "run/run_loop.h"
#include "state/digest.h"
#include "test_support.h"

namespace {

namespace headless = platform::headless;
using Ended = run::Outcome::Ended;

// Every headless run marks where its ticks begin.
run::Settings headlessRun(std::int64_t tickLimit, std::vector<key_files::Check> const& checks = {}) {
    // The same seed for each run is what lets a digest taken in one run serve as the expected
    // check in another.
    run::Settings settings;
    settings.seed = 5;
    settings.checks = checks;
    settings.tickLimit = tickLimit;
    return settings;
}

// The record's digest at the end of each of the first `ticks` ticks, with
// the quit key at read `quitRead` (0 for none).
std::vector<std::uint64_t> digestsOfFirst(int ticks, long quitRead = 0) {
    // Starting from a reset world makes these digests comparable with a later run that also resets
    // first; state left from an earlier run would change them.
    test::resetWorld();
    if (quitRead != 0) headless::setScript({{quitRead, platform::key::Quit}});
    std::vector<std::uint64_t> digests;
    run::Settings settings = headlessRun(ticks);
    // The digest is taken inside the hook because the next tick changes the record. Entry t - 1
    // belongs to tick t, so digests[3] is the end of tick 4.
    settings.hooks.afterTick = [&](std::int64_t, const TickResult&) { digests.push_back(gameDigest()); };
    run::play(settings);
    return digests;
}

// Two reference runs supply the digests: one left alone, one with the quit key at read 3. The
// cases then replay those situations with right and wrong checks.
TEST(RunLoop, EndsAsTheGameOrItsChecksSay) {
    const std::vector<std::uint64_t> digests = digestsOfFirst(4);
    const std::vector<std::uint64_t> quitting = digestsOfFirst(4, 3);
    // The case table indexes digests[3] and quitting[2], so wrong sizes must stop the test here.
    // Three quitting digests also show that afterTick still runs for the tick the quit key ends.
    ASSERT_EQ(digests.size(), 4u);
    ASSERT_EQ(quitting.size(), 3u);
    struct Case {
        const char* what;
        long quitRead;  // 0 for none
        std::vector<key_files::Check> checks;
        Ended ended;
        std::int64_t ticks;
        // Also the index of the failing check in an out-of-step case, since the checks before it
        // were met.
        std::size_t checksMet;
        std::int64_t outOfStepTick;
    };
    // The fourth case expects the undisturbed digest of tick 3 to fail once the quit key is read,
    // so quitting must itself alter the record. The last gives tick 4 the digest of tick 3: one
    // check is met, then tick 4 fails, short of the limit of 6.
    const Case cases[] = {
        {"the limit", 0, {{2, digests[1]}, {4, digests[3]}}, Ended::TickLimit, 6, 2, 0},
        {"a quit key ends its own tick", 3, {}, Ended::Quit, 3, 0, 0},
        {"the quit tick's check is verified", 3, {{3, quitting[2]}}, Ended::Quit, 3, 1, 0},
        {"a check the quit tick fails", 3, {{3, digests[2]}}, Ended::OutOfStep, 3, 0, 3},
        {"a check that fails ends its tick", 0, {{2, digests[1]}, {4, digests[2]}}, Ended::OutOfStep, 4, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::resetWorld();
        if (c.quitRead != 0) headless::setScript({{c.quitRead, platform::key::Quit}});
        const run::Outcome out = run::play(headlessRun(6, c.checks));
        EXPECT_EQ(out.ended, c.ended);
        EXPECT_EQ(out.ticks, c.ticks);
        EXPECT_EQ(out.checksMet, c.checksMet);
        EXPECT_EQ(out.outOfStepTick, c.outOfStepTick);
        if (c.ended == Ended::OutOfStep) {
            // The digest the game gives comes from the reference run with the same keys:
            // quitting[2] for the quit at tick 3, digests[3] for the failure at tick 4.
            EXPECT_EQ(out.outOfStep, "the recording says " + digestText(c.checks[c.checksMet].digest) +
                                         ", this game gives " +
                                         digestText((c.quitRead != 0 ? quitting : digests)[c.ticks - 1]));
        }
    }
}

TEST(RunLoop, ChecksThatNoLongerHoldAreNotLookedAt) {
    const std::vector<std::uint64_t> digests = digestsOfFirst(2);
    test::resetWorld();
    // An inverted digest can't equal the real one, so looking at the second check would end the
    // run out of step.
    const std::vector<key_files::Check> checks = {{1, digests[0]}, {2, ~digests[1]}};
    run::Settings settings = headlessRun(3, checks);
    std::int64_t ticksSeen = 0;
    settings.hooks.afterTick = [&](std::int64_t tick, const TickResult&) { ticksSeen = tick; };
    // This relies on afterTick running before checksHold is asked: at tick 2 ticksSeen is already
    // 2, so the answer is false. At tick 1 it is still true, which gives the one check met.
    settings.hooks.checksHold = [&] { return ticksSeen < 2; };  // the player takes over in tick 2
    const run::Outcome out = run::play(settings);
    EXPECT_EQ(out.ended, Ended::TickLimit);
    EXPECT_EQ(out.checksMet, 1u);
}

TEST(RunLoop, TheTickTheInputEndsInIsNotCounted) {
    test::resetWorld();
    headless::setLastRead(3);  // the fourth tick's read can never be made
    std::vector<std::int64_t> begun;
    run::Settings settings = headlessRun(10);
    settings.hooks.beforeTick = [&](std::int64_t tick) {
        begun.push_back(tick);
        headless::beginTick();
    };
    const run::Outcome out = run::play(settings);
    EXPECT_EQ(out.ended, Ended::InputEnded);
    EXPECT_EQ(out.ticks, 3);
    // Tick 4 began, but its read threw, so beforeTick saw four ticks while the outcome counts
    // three.
    EXPECT_EQ(begun, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_THROW(std::rethrow_exception(out.input), headless::InputExhausted);
}

TEST(RunLoop, ChecksLeftAfterTheEndPutTheRunOutOfStep) {
    const std::vector<std::uint64_t> digests = digestsOfFirst(1);
    const std::vector<key_files::Check> checks = {{1, digests[0]}, {7, 0}, {9, 0}};
    run::Outcome out;
    // The outcome is built by hand, with one of three checks met. The first one left, at tick 7,
    // is the one reported, not the one at tick 9.
    out.ended = Ended::Quit;
    out.ticks = 2;
    out.checksMet = 1;
    run::failOnChecksLeft(out, checks);
    EXPECT_EQ(out.ended, Ended::OutOfStep);
    EXPECT_EQ(out.outOfStepTick, 7);
    EXPECT_EQ(out.outOfStep, "the recording has a check at tick 7, but the game ended after tick 2");

    // Already out of step, or every check met: nothing changes.
    run::Outcome failed = out;
    // A tick other than 7 shows whether the second call overwrites an earlier failure.
    failed.outOfStepTick = 1;
    run::failOnChecksLeft(failed, checks);
    EXPECT_EQ(failed.outOfStepTick, 1);
    run::Outcome met;
    // As many met as there are checks leaves none over, so the Quit a new Outcome starts with must
    // stay.
    met.checksMet = 3;
    run::failOnChecksLeft(met, checks);
    EXPECT_EQ(met.ended, Ended::Quit);
}

}  // namespace
