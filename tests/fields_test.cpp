// The list of the record's fields, which the digest, the simulator's record,
// the invariant checker and the tick digests all walk: each record's members
// once and in the order they are declared, and names that find them again.
#include "state/fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "test_support.h"

namespace {

// Each member listed lies inside the record, after the one listed before it
// (so the list follows the declaration, as the digest's order needs), under
// a name of its own.
template <class Record>
void expectMembersInOrder(const Record& record, const char* what) {
    SCOPED_TRACE(what);
    const auto* base = reinterpret_cast<const char*>(&record);
    std::size_t nextFree = 0;
    std::set<std::string> names;
    int count = 0;
    forEachField(record, [&](auto field, const auto& value) {
        const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&value) - base);
        EXPECT_GE(offset, nextFree) << field.name;
        EXPECT_LE(offset + sizeof value, sizeof record) << field.name;
        nextFree = offset + sizeof value;
        EXPECT_TRUE(names.insert(field.name).second) << field.name << " listed twice";
        ++count;
    });
    EXPECT_GT(count, 0);
}

TEST(Fields, EveryRecordListsItsMembersOnceInOrder) {
    test::resetWorld();
    expectMembersInOrder(game, "the game");
    expectMembersInOrder(game.towers[0], "a tower");
    expectMembersInOrder(game.towers[0].shots[0], "a shot");
    expectMembersInOrder(game.enemies[0], "an enemy");
    expectMembersInOrder(game.messagePanel, "a panel");
}

TEST(Fields, PathsNameTheFieldAndTheSlotsItLiesIn) {
    test::resetWorld();
    const GameState& g = game;
    EXPECT_EQ(fieldPath(g, g.selectedType), "selectedType");
    EXPECT_EQ(fieldPath(g, g.enemies[12].col), "enemies[12].col");
    EXPECT_EQ(fieldPath(g, g.enemies[999].glyph), "enemies[999].glyph");
    EXPECT_EQ(fieldPath(g, g.towers[3].shots[17].row), "towers[3].shots[17].row");
    EXPECT_EQ(fieldPath(g, g.towers[199].shotGlyph), "towers[199].shotGlyph");
    EXPECT_EQ(fieldPath(g, g.towers[198]), "towers[198]");
    EXPECT_EQ(fieldPath(g, g.effectGrid[5][20]), "effectGrid[5][20]");
    EXPECT_EQ(fieldPath(g, g.buildBar[4].width), "buildBar[4].width");
    EXPECT_EQ(fieldPath(g, g.messagePanel.top), "messagePanel.top");
    EXPECT_EQ(fieldPath(g, g.unitNames[2]), "unitNames[2]");
    // The first member of a record shares its address: the type tells them apart.
    EXPECT_EQ(fieldPath(g, g.towers[5].row), "towers[5].row");
    const int elsewhere = 0;
    EXPECT_EQ(fieldPath(g, elsewhere), "");
}

}  // namespace
