// A player with keys alone: tests/key_scripts/wave_60.keys reaches wave 60
// through the real tenlanes-sim. Played again in this process, the same
// script keeps every invariant of the record after every tick and ends in
// the very state the simulator printed.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "json_value.h"
#include "platform/headless/headless.h"
#include "state/invariants.h"
#include "state/state.h"
#include "key_files/key_script.h"
#include "run/run_loop.h"
#include "sim_process.h"

namespace {

constexpr unsigned kSeed = 9;
constexpr int kTicks = 37000;
const std::string kScript = TENLANES_KEY_SCRIPTS "/wave_60.keys";

TEST(ScriptedPlayer, ReachesWave60WithKeysAloneAndBreaksNothing) {
    simtest::SimResult run = simtest::runSim(
        {"--seed", std::to_string(kSeed), "--keys", kScript, "--ticks", std::to_string(kTicks), "--state"});
    ASSERT_EQ(run.status, 0) << run.err;
    const simtest::JsonValue state = simtest::parseJson(run.out);
    EXPECT_EQ(state["tick"].integer(), kTicks) << "the game stopped before its last tick";
    EXPECT_GE(state["wave"].integer(), 60);

    const key_files::KeyScript keys = key_files::parseKeyScript(simtest::readFile(kScript));
    ASSERT_EQ(keys.badLine, 0) << keys.error;
    namespace headless = platform::headless;
    headless::reset();
    static const GameState fresh{};
    game = fresh;
    headless::setScript(keys.events);
    run::Settings settings;
    settings.seed = kSeed;
    settings.tickLimit = kTicks;
    std::string broken;  // the first invariant broken, after which tick
    settings.hooks.afterTick = [&](std::int64_t tick, const TickResult&) {
        if (broken.empty() && !firstInvariantViolation(game).empty())
            broken = firstInvariantViolation(game) + " after tick " + std::to_string(tick);
    };
    const run::Outcome out = run::play(settings);
    EXPECT_EQ(out.ended, run::Outcome::Ended::TickLimit);
    EXPECT_EQ(broken, "");
    EXPECT_EQ(game.wave, state["wave"].integer());
    EXPECT_EQ(game.lives, state["lives"].integer());
    EXPECT_EQ(game.gold, state["gold"].integer());
    EXPECT_EQ(headless::readClock(), state["reads"].integer());
}

}  // namespace
