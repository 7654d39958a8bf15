// Blasts against a plain model of the rule: an enemy loses the damage once for
// every cell of rows 0..19 and columns 0..39 within the radius of both the
// centre and the enemy. Crowds of enemies, every radius, centres at the edges.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "enemies/effects.h"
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

}  // namespace
