// The command line of tenlanes-sim:
//   tenlanes-sim [--seed N] [--keys FILE] [--ticks N] [--frames] [--state]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

inline constexpr std::uint64_t kMaxSeed = 4294967295u;
inline constexpr std::uint64_t kMaxTicks = 2147483647u;

struct Options {
    std::uint32_t seed = 1;
    std::optional<std::string> keysPath;  // "-" is standard input; none: no key ever comes
    std::int64_t ticks = 1000;
    bool frames = false;
    bool state = false;
};

struct OptionsResult {
    Options options;
    std::string error;  // empty when the arguments are good
};

// `args` are the words after the program name. Each option is its own word and
// a value is the next word; a repeated option keeps its last value.
OptionsResult parseOptions(const std::vector<std::string>& args);

}  // namespace sim
