// The command line of tenlanes-sim:
//   tenlanes-sim [--seed N] [--keys FILE] [--ticks N] [--frames] [--state]
//   tenlanes-sim [--seed N] [--keys FILE] [--ticks N] --asciicast
//   tenlanes-sim --help | --version
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

inline constexpr std::uint64_t kMaxSeed = 4294967295u;
inline constexpr std::uint64_t kMaxTicks = 2147483647u;
inline constexpr std::uint32_t kDefaultSeed = 1;
inline constexpr std::int64_t kDefaultTicks = 1000;

struct Options {
    std::optional<std::uint32_t> seed;    // none given: the key file's seed line, else kDefaultSeed
    std::optional<std::string> keysPath;  // "-" is standard input; none: no key ever comes
    // Without --ticks: a recording with an end line plays to its end, and
    // anything else stops after kDefaultTicks.
    std::int64_t ticks = kDefaultTicks;
    bool ticksGiven = false;
    bool frames = false;
    bool state = false;
    bool asciicast = false;
    bool help = false;
    bool version = false;
};

struct OptionsResult {
    Options options;
    std::string error;  // empty when the arguments are good
};

// `args` are the words after the program name. A repeated option keeps its
// last value.
OptionsResult parseOptions(const std::vector<std::string>& args);

// What --help prints.
std::string usageText();

}  // namespace sim
