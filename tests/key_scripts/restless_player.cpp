// The restless players' key scripts (restless_1.keys to restless_3.keys,
// played by the golden runs of tests/golden/cases): a key at about one read
// in three, mostly purchases, placements and unit choices, now and then one
// the game ignores. std::mt19937 gives the same numbers on every machine, so
// the scripts come out the same wherever they are made. To make them again,
// from a build folder BUILD:
//   for n in 1 2 3; do BUILD/tests/key_scripts/restless_player $n 24000 >tests/key_scripts/restless_$n.keys; done
// (the key_scripts_made_again test checks that they are what this makes).
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <random>

#include "cli/whole_number.h"

int main(int argc, char** argv) {
    const std::optional<std::uint64_t> seed = argc == 3 ? cli::parseWholeNumber(argv[1], 4294967295u) : std::nullopt;
    const std::optional<std::uint64_t> reads = argc == 3 ? cli::parseWholeNumber(argv[2], 999999999) : std::nullopt;
    if (!seed || !reads) {
        std::fputs("usage: restless_player SEED READS (whole numbers: the generator's seed, the last read)\n", stderr);
        return 2;
    }
    // Never the quit key (8), so a game goes on to its last tick through
    // messages and lost games; 13 (Enter) and 6 come up most.
    const int codes[] = {0, 2, 4, 6, 6, 9, 10, 11, 13, 13, 13, 42};
    std::mt19937 pick(static_cast<std::uint32_t>(*seed));
    std::printf("# A restless player: a key at about one read in three, mostly purchases,\n"
                "# placements and unit choices, now and then one the game ignores (42); never\n"
                "# the quit key, so a game goes on to its last tick through messages and lost\n"
                "# games. Made by restless_player.cpp beside this file (std::mt19937 seeded %u).\n",
                static_cast<unsigned>(*seed));
    for (long read = 1 + pick() % 3; read <= static_cast<long>(*reads); read += 1 + pick() % 5)
        std::printf("%ld %d\n", read, codes[pick() % std::size(codes)]);
    return 0;
}
