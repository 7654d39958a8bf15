// The game's random numbers. Every draw the rules make comes from here.
//
// The generator is the additive feedback generator of the GNU C library's
// rand(), in its default form of 31 words: for every seed it gives exactly
// the sequence that srand(seed) and rand() give there. Having it as our own,
// the same seed plays the same game on any C library, which recordings need;
// and a draw costs a few instructions instead of a call.
//
// The sequence r[i], for a seed s (0 counts as 1):
//   r[0] = s, read as a signed 32-bit number;
//   r[i] = 16807 * r[i-1] mod 2147483647, from 0 to 2147483646, for i = 1..30;
//   r[i] = r[i-31] for i = 31..33;
//   r[i] = r[i-31] + r[i-3] mod 2^32 from i = 34 on.
// The k-th number drawn (k = 0, 1, ...) is r[k + 344] shifted right by one bit:
// the first 310 sums only stir the state.
#pragma once

#include <cstdint>

struct RandomGenerator {
    std::uint32_t ring[32];  // r[i] for the last 32 indices i, at i mod 32
    // The index of the next sum. Of another type than the ring, so that the
    // compiler may keep it in a register while the ring is written.
    std::uint64_t next;
};

// One more term of the sequence, returned as it is stored.
constexpr std::uint32_t advanceRandom(RandomGenerator& g) {
    const std::uint64_t i = g.next++;
    const std::uint32_t sum = g.ring[(i - 31) & 31] + g.ring[(i - 3) & 31];
    g.ring[i & 31] = sum;
    return sum;
}

constexpr RandomGenerator seededRandom(unsigned seed) {
    std::int64_t r[34] = {};
    r[0] = static_cast<std::int32_t>(seed == 0 ? 1u : seed);
    for (int i = 1; i <= 30; ++i) {
        r[i] = 16807 * r[i - 1] % 2147483647;
        if (r[i] < 0) r[i] += 2147483647;  // only r[0] can be negative
    }
    for (int i = 31; i <= 33; ++i) r[i] = r[i - 31];
    RandomGenerator g{};
    for (int i = 2; i <= 33; ++i) g.ring[i & 31] = static_cast<std::uint32_t>(r[i]);
    g.next = 34;
    for (int i = 34; i < 344; ++i) advanceRandom(g);
    return g;
}

// The game's generator; before any seedRandom it is seeded with 1, as the C
// library's is.
extern RandomGenerator gameRandom;

void seedRandom(unsigned seed);

// The next number, from 0 to 2147483647.
inline int nextRandom() { return static_cast<int>(advanceRandom(gameRandom) >> 1); }
