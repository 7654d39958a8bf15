// The record's digest: the same record gives the same value, and any field
// that differs gives another.
#include "state/digest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "test_support.h"

namespace {

TEST(Digest, EveryFieldCounts) {
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"gold", [] { game.gold += 1; }},
        {"delayMs", [] { game.delayMs += 5; }},
        {"waveStarted", [] { game.waveStarted = 1; }},
        {"selectedType", [] { game.selectedType = 1; }},
        {"cursorCol", [] { game.cursorCol += 1; }},
        {"a tower's name", [] { game.towers[199].name[0] = 'B'; }},
        {"a fallen tower's hp", [] { game.towers[0].hp = 7; }},
        {"a shot's flag", [] { game.towers[190].shots[17].active = 1; }},
        {"a shot's column", [] { game.towers[5].shots[199].col = 3; }},
        {"nextShot", [] { game.towers[199].nextShot = 4; }},
        {"a panel", [] { game.buildBar[42].width = 1; }},
        {"the message panel", [] { game.messagePanel.top = 7; }},
        {"an effect code", [] { game.effectGrid[20][40] = 1; }},
        {"an enemy's progress by one step", [] {
             Enemy& e = game.enemies[999];
             e.progress = std::nextafter(e.progress, 1.0f);
         }},
        {"an enemy's glyph", [] { game.enemies[3].glyph = 'z'; }},
        {"an enemy's frozen flag", [] { game.enemies[0].frozen = 1; }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        test::startGame(3);
        const std::uint64_t before = gameDigest();
        EXPECT_EQ(gameDigest(), before);
        change();
        EXPECT_NE(gameDigest(), before);
    }
}

TEST(Digest, SameGameSameDigestAnotherSeedAnother) {
    test::startGame(11);
    test::ticks(400);
    const std::uint64_t first = gameDigest();
    test::startGame(11);
    test::ticks(400);
    EXPECT_EQ(gameDigest(), first);
    test::startGame(12);
    test::ticks(400);
    EXPECT_NE(gameDigest(), first);
}

// Recordings carry digests from one version of the program to the next: the
// way the record is digested must never change by accident. The value of a
// record with every field zero and the catalogue texts in place, worked out
// by hand from the documented byte layout (a short script, not this code).
TEST(Digest, FixedForAGivenRecord) {
    test::resetWorld();
    EXPECT_EQ(digestText(gameDigest()), "f7313fb100fa7f26");
    EXPECT_EQ(digestText(0x00ab), "00000000000000ab");
}

}  // namespace
