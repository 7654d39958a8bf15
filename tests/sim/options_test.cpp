/*
 * Checks the command line parser without starting a run. Good arguments must leave the error empty
 * and fill in the options, with defaults for those not given. Bad ones must give a message of one
 * line that names the option or argument at fault.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// One command line and the options expected from it. An empty seed or keys means the option was
// not given, which differs from a seed of 0.
struct GoodCase {
    Args args;
    std::optional<std::uint32_t> seed;
    std::int64_t ticks;
    std::optional<std::string> keys;
    bool frames;
    bool state;
};

TEST(SimOptions, GoodArgumentsAndDefaults) {
    // The last of a repeated option wins, so seeds 5 and 9 give 9. The largest seed is 2^32 - 1
    // and the largest tick count 2^31 - 1. A prefix need only fit one name: --se fits --seed but
    // not --state.
    const GoodCase cases[] = {
        {{}, std::nullopt, 1000, std::nullopt, false, false},
        {{"--seed", "0"}, 0, 1000, std::nullopt, false, false},
        {{"--seed", "4294967295"}, 4294967295u, 1000, std::nullopt, false, false},
        {{"--seed", "0007"}, 7, 1000, std::nullopt, false, false},
        {{"--ticks", "0"}, std::nullopt, 0, std::nullopt, false, false},
        {{"--ticks", "2147483647"}, std::nullopt, 2147483647, std::nullopt, false, false},
        {{"--seed", "5", "--ticks", "3", "--seed", "9", "--ticks", "4"}, 9, 4, std::nullopt, false, false},
        {{"--keys", "-"}, std::nullopt, 1000, "-", false, false},
        {{"--state", "--keys", "a", "--frames", "--keys", "b", "--frames"}, std::nullopt, 1000, "b", true, true},
        // Values attached with "=", and unambiguous prefixes of the names.
        {{"--seed=5", "--ticks=0", "--keys=-"}, 5, 0, "-", false, false},
        {{"--se", "6", "--tick=7", "--fr"}, 6, 7, std::nullopt, true, false},
        {{"--keys", "--frames"}, std::nullopt, 1000, "--frames", false, false},  // a value, whatever it looks like
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        sim::OptionsResult r = sim::parseOptions(c.args);
        // Checked first because a failed parse would make the comparisons below hard to interpret.
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.seed, c.seed);
        EXPECT_EQ(r.options.ticks, c.ticks);
        EXPECT_EQ(r.options.keysPath, c.keys);
        EXPECT_EQ(r.options.frames, c.frames);
        EXPECT_EQ(r.options.state, c.state);
    }
}

TEST(SimOptions, BadArgumentsAreNamed) {
    // Messages are matched as parts of the error, so most cases give only the beginning of the
    // number message. The seed 4294967296 is one past the limit, and the 26-digit tick count must
    // be refused rather than wrap round. A lone "-" is an argument, not an option, though --keys
    // accepts it as a value. The --asciicast clash is tried with that option first and last, as
    // the order must not matter.
    const std::pair<Args, std::string> cases[] = {
        {{"--seed"}, "--seed: missing value"},
        {{"--frames", "--ticks"}, "--ticks: missing value"},
        {{"--keys"}, "--keys: missing value"},
        {{"--seed", "-1"}, "--seed: not a whole number from 0 to 4294967295: \"-1\""},
        {{"--seed", "+1"}, "--seed: not a whole number"},
        {{"--seed", ""}, "--seed: not a whole number"},
        {{"--seed", " 1"}, "--seed: not a whole number"},
        {{"--seed", "1x"}, "--seed: not a whole number"},
        {{"--seed", "4294967296"}, "--seed: not a whole number"},
        {{"--ticks", "2147483648"}, "--ticks: not a whole number from 0 to 2147483647"},
        {{"--ticks", "99999999999999999999999999"}, "--ticks: not a whole number"},
        {{"--ticks", "1e3"}, "--ticks: not a whole number"},
        {{"--seed=x"}, "--seed: not a whole number from 0 to 4294967295: \"x\""},
        {{"--seeds", "5"}, "unknown option \"--seeds\""},
        {{"--frames=1"}, "--frames takes no value: \"--frames=1\""},
        {{"--s", "5"}, "ambiguous option \"--s\": --seed or --state"},
        {{"-x"}, "unknown option \"-x\""},
        {{"--frames", "keys.txt", "--state"}, "unexpected argument \"keys.txt\""},
        {{"-"}, "unexpected argument \"-\""},
        {{"keys.txt"}, "unexpected argument \"keys.txt\""},
        {{"--ticks", "5\n"}, "\"5\\x0a\""},  // kept on one line
        {{"--asciicast", "--frames"}, "--asciicast is the whole of standard output"},
        {{"--state", "--asciicast"}, "--asciicast is the whole of standard output"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        sim::OptionsResult r = sim::parseOptions(args);
        EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
        // An argument may itself contain a line break, so the message must show it escaped to stay
        // on one line.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// Asking for help or the version only sets a flag in the options; the usage text comes from a
// separate call.
TEST(SimOptions, HelpAndVersion) {
    EXPECT_TRUE(sim::parseOptions({"--help"}).options.help);
    EXPECT_TRUE(sim::parseOptions({"-h"}).options.help);
    EXPECT_TRUE(sim::parseOptions({"--version"}).options.version);
    EXPECT_NE(sim::usageText().find("--ticks N"), std::string::npos);
}

}  // namespace
