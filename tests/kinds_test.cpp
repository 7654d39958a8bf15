// Which unit or enemy a record's entry is, asked outside the rules: a tower by
// the catalogue name it carries, an enemy by its glyph.
#include <gtest/gtest.h>

#include "state/catalogue.h"
#include "state/enemy_kinds.h"
#include "test_support.h"

namespace {

TEST(Kinds, ATowerIsTheUnitWhoseNameItCarries) {
    for (UnitType type = 0; type < kUnitTypes; ++type) {
        test::resetWorld();
        const Tower& t = test::putTower(0, type, 5, 10);
        EXPECT_EQ(unitTypeNamed(t.name), type) << t.name;
    }
    // The catalogue's empty tenth entry is no unit, and neither is a free slot.
    for (const char* name : {"", "Stone Wall", "arrow tower", "Arrow Tower "})
        EXPECT_EQ(unitTypeNamed(name), kNoUnitType) << '"' << name << '"';
}

TEST(Kinds, AnEnemyIsTheKindItsGlyphShows) {
    const std::pair<char, EnemyKind> cases[] = {
        {'m', 0}, {'n', 1}, {'i', 2}, {'l', 3}, {'d', 4}, {'s', kWalkerKind}, {'e', 6}, {'r', 7},
        {'x', kNoEnemyKind}, {'\0', kNoEnemyKind}, {'M', kNoEnemyKind},
    };
    for (const auto& [glyph, kind] : cases) EXPECT_EQ(enemyKindOf(glyph), kind) << glyph;
}

}  // namespace
