#include "sim/options.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

struct GoodCase {
    Args args;
    std::uint32_t seed;
    std::int64_t ticks;
    std::optional<std::string> keys;
    bool frames;
    bool state;
};

TEST(SimOptions, GoodArgumentsAndDefaults) {
    const GoodCase cases[] = {
        {{}, 1, 1000, std::nullopt, false, false},
        {{"--seed", "0"}, 0, 1000, std::nullopt, false, false},
        {{"--seed", "4294967295"}, 4294967295u, 1000, std::nullopt, false, false},
        {{"--seed", "0007"}, 7, 1000, std::nullopt, false, false},
        {{"--ticks", "0"}, 1, 0, std::nullopt, false, false},
        {{"--ticks", "2147483647"}, 1, 2147483647, std::nullopt, false, false},
        {{"--seed", "5", "--ticks", "3", "--seed", "9", "--ticks", "4"}, 9, 4, std::nullopt, false, false},
        {{"--keys", "-"}, 1, 1000, "-", false, false},
        {{"--state", "--keys", "a", "--frames", "--keys", "b", "--frames"}, 1, 1000, "b", true, true},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        sim::OptionsResult r = sim::parseOptions(c.args);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.options.seed, c.seed);
        EXPECT_EQ(r.options.ticks, c.ticks);
        EXPECT_EQ(r.options.keysPath, c.keys);
        EXPECT_EQ(r.options.frames, c.frames);
        EXPECT_EQ(r.options.state, c.state);
    }
}

TEST(SimOptions, BadArgumentsAreNamed) {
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
        {{"--seed=5"}, "unknown option \"--seed=5\""},
        {{"--help"}, "unknown option"},
        {{"-"}, "unexpected argument \"-\""},
        {{"keys.txt"}, "unexpected argument \"keys.txt\""},
        {{"--ticks", "5\n"}, "\"5\\x0a\""},  // kept on one line
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        sim::OptionsResult r = sim::parseOptions(args);
        EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

}  // namespace
