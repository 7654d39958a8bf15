// The game's generator against the C library's srand and rand, which it must
// follow draw for draw, over many seeds: small ones, 0 (which counts as 1),
// the ends of the signed and unsigned ranges, and spread-out large ones.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "state/random.h"

namespace {

#ifdef __GLIBC__
constexpr bool kCLibraryIsGlibc = true;
#else
constexpr bool kCLibraryIsGlibc = false;
#endif

// The first mismatch in `draws` draws after seeding both with `seed`, or -1.
long firstDifference(unsigned seed, long draws) {
    std::srand(seed);
    seedRandom(seed);
    for (long n = 0; n < draws; ++n)
        if (nextRandom() != std::rand()) return n;
    return -1;
}

TEST(Random, FollowsTheCLibraryDrawForDraw) {
    if (!kCLibraryIsGlibc) GTEST_SKIP() << "rand() here is not the GNU C library's";
    std::vector<unsigned> seeds = {0, 1, 2, 3, 7, 42, 12345, 2147483646u, 2147483647u, 2147483648u,
                                   2147483649u, 4294967294u, UINT_MAX};
    std::mt19937 pick(99);
    for (int n = 0; n < 400; ++n) seeds.push_back(static_cast<unsigned>(pick()));
    for (unsigned seed : seeds) ASSERT_EQ(firstDifference(seed, 5000), -1) << "seed " << seed;
    // Long runs, far past the state's 31 words and its first wrap-arounds.
    for (unsigned seed : {1u, 2147483648u, 987654321u}) ASSERT_EQ(firstDifference(seed, 2000000), -1) << seed;
}

TEST(Random, GivesTheWellKnownFirstNumbersOnAnyCLibrary) {
    // What rand() gives after srand(1) on the GNU C library, and without srand.
    seedRandom(1);
    for (int expected : {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335})
        EXPECT_EQ(nextRandom(), expected);
    seedRandom(0);
    EXPECT_EQ(nextRandom(), 1804289383) << "seed 0 counts as 1";
}

}  // namespace
