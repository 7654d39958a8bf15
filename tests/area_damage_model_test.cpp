// Blasts against a plain model of the rule: an enemy loses the damage once for
// every cell of rows 0..19 and columns 0..39 within the radius of both the
// centre and the enemy, and every such cell flashes with one draw, row by row.
// Crowds of enemies sharing cells, every radius, centres at the edges and
// corners, and whole effect passes with many blasts and flashes at once.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "enemies/effects.h"
#include "platform/terminal.h"
#include "state/colour_pairs.h"
#include "state/random.h"
#include "test_support.h"

namespace {

int modelCellsInBoth(int row, int col, const Enemy& e, int radius) {
    int n = 0;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 40; ++j)
            if (withinRadius(row, col, i, j, radius) && withinRadius(e.row, e.col, i, j, radius)) ++n;
    return n;
}

TEST(AreaDamageModel, EveryEnemyLosesTheDamageOncePerSharedCell) {
    std::srand(12345);
    for (int round = 0; round < 40; ++round) {
        test::resetWorld();
        game.rosterSize = 300;
        for (int slot = 0; slot < 300; ++slot) {
            Enemy& e = test::putEnemy(slot, 1 + 2 * (std::rand() % 10), std::rand() % 40, 1000);
            e.onField = std::rand() % 4 != 0;  // some wait in the roster and are never hit
        }
        const int radius = 1 + round % 7;
        const int row = std::rand() % 21, col = std::rand() % 41;
        const int damage = 1 + round % 3;
        std::vector<int> expected;
        for (const Enemy& e : game.enemies)
            expected.push_back(e.inWave && e.onField ? e.hp - damage * modelCellsInBoth(row, col, e, radius)
                                                     : e.hp);
        areaDamage(row, col, radius, damage);
        for (int slot = 0; slot < kEnemySlots; ++slot)
            ASSERT_EQ(game.enemies[slot].hp, expected[slot])
                << "slot " << slot << ", blast at " << row << "," << col << " radius " << radius;
    }
}

// The rule as it reads: every blast cell charges the enemies it reaches, one
// enemy slot after another, and then flashes.
void plainAreaDamage(int row, int col, int radius, int damage) {
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 40; ++j) {
            if (!withinRadius(row, col, i, j, radius)) continue;
            for (Enemy& e : game.enemies)
                if (e.inWave && e.onField && withinRadius(e.row, e.col, i, j, radius)) e.hp -= damage;
            if (nextRandom() % 2 == 0)
                platform::putCell(i, j, platform::cell('@', platform::colourPair(kPairRed)));
            else
                platform::putCell(i, j, platform::cell('#', platform::colourPair(kPairRed) | platform::kBold));
        }
    }
}

void plainUpdateEffects() {
    for (int i = 0; i < kEffectRows; ++i) {
        for (int j = 0; j < kEffectCols; ++j) {
            int& code = game.effectGrid[i][j];
            if (code <= 0) continue;
            if (code == kImpactFlash || code == kFreezeFlash) {
                const char flash = code == kImpactFlash ? '*' : '%';
                platform::putCell(i, j, platform::cell(flash, platform::colourPair(kPairBlue) | platform::kBold));
                code = 0;
            } else {
                plainAreaDamage(i, j, code, 1);
                code -= 1;
            }
        }
    }
}

// What a blast leaves: hit points, effect codes, the picture, and where the
// generator stands.
struct Outcome {
    std::vector<int> hp;
    EffectGrid effects;
    std::vector<std::string> screen;
    int nextDraw;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome() {
    Outcome o;
    for (const Enemy& e : game.enemies) o.hp.push_back(e.hp);
    o.effects = game.effectGrid;
    for (int r = 0; r < platform::kScreenRows; ++r) {
        o.screen.push_back(platform::headless::rowText(r));
        o.screen.push_back(platform::headless::rowAttributes(r));
    }
    o.nextDraw = nextRandom();
    return o;
}

// Runs `blast` on a copy of the record and a fresh screen, with the generator
// seeded the same way each time.
template <class Blast>
Outcome outcomeOf(const GameState& start, unsigned seed, Blast blast) {
    platform::headless::reset();
    game = start;
    seedRandom(seed);
    blast();
    return outcome();
}

// A crowd of `count` enemies on every row and column of the effect grid, a
// few cells holding many of them, some waiting in the roster or gone.
void crowd(std::mt19937& pick, int count) {
    test::resetWorld();
    for (int slot = 0; slot < count; ++slot) {
        const bool packed = pick() % 3 == 0;
        const int row = packed ? 9 + static_cast<int>(pick() % 3) : static_cast<int>(pick() % kEffectRows);
        const int col = packed ? 19 + static_cast<int>(pick() % 3) : static_cast<int>(pick() % kEffectCols);
        Enemy& e = test::putEnemy(slot * (kEnemySlots / count), row, col, 5000);
        const unsigned state = pick() % 8;
        if (state == 0) e.onField = 0;
        if (state == 1) e.inWave = e.onField = 0;
    }
}

TEST(AreaDamageModel, OneBlastMatchesThePlainRuleCellForCellAndDrawForDraw) {
    const std::array<int, 2> centres[] = {{0, 0},  {0, 40}, {20, 0},  {20, 40}, {19, 39}, {0, 20},
                                          {10, 0}, {10, 40}, {20, 20}, {9, 20}, {1, 1},  {18, 38}};
    std::mt19937 pick(7);
    for (const auto& centre : centres) {
        const int row = centre[0], col = centre[1];
        for (int radius : {0, 1, 2, 3, 4, 5, 6, 7, 12, 45, 50}) {
            SCOPED_TRACE("centre " + std::to_string(row) + "," + std::to_string(col) + " radius " +
                         std::to_string(radius));
            crowd(pick, 250);
            const GameState start = game;
            const int damage = 1 + static_cast<int>(pick() % 3);
            const unsigned seed = pick();
            const Outcome plain = outcomeOf(start, seed, [&] { plainAreaDamage(row, col, radius, damage); });
            const Outcome fast = outcomeOf(start, seed, [&] { areaDamage(row, col, radius, damage); });
            ASSERT_EQ(fast.hp, plain.hp);
            ASSERT_EQ(fast.screen, plain.screen);
            ASSERT_EQ(fast.nextDraw, plain.nextDraw);
        }
    }
}

TEST(AreaDamageModel, AWholeEffectPassMatchesItsBlastsOneAfterAnother) {
    std::mt19937 pick(11);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        crowd(pick, round % 2 ? 1000 : 200);
        // Blasts of radius 1..7 and flashes, anywhere on the grid, often
        // overlapping; in some rounds they crowd one corner.
        const int codes = 1 + static_cast<int>(pick() % 40);
        const bool corner = round % 5 == 0;
        for (int n = 0; n < codes; ++n) {
            const int row = corner ? static_cast<int>(pick() % 4) : static_cast<int>(pick() % kEffectRows);
            const int col = corner ? 37 + static_cast<int>(pick() % 4) : static_cast<int>(pick() % kEffectCols);
            game.effectGrid[row][col] = 1 + static_cast<int>(pick() % 9);
        }
        const GameState start = game;
        const unsigned seed = pick();
        const Outcome plain = outcomeOf(start, seed, plainUpdateEffects);
        const Outcome fast = outcomeOf(start, seed, updateEffects);
        ASSERT_EQ(fast.hp, plain.hp);
        ASSERT_EQ(fast.effects, plain.effects);
        ASSERT_EQ(fast.screen, plain.screen);
        ASSERT_EQ(fast.nextDraw, plain.nextDraw);
    }
}

}  // namespace
