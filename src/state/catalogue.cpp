/*
 * Holds the fixed tables that describe each unit and copies their texts into the string tables of
 * the game record. The tables are parallel: one index selects a unit's name, description and
 * stats, so a row moved in one must move in the others and in the UnitType enum. Name lookup goes
 * the other way, from a text back to that index.
 */
#include "state/catalogue.h"

// The names are also what a placed tower is recognised by, so they must
// stay exactly as they are. The descriptions are the game's own words.
const std::array<const char*, kUnitTableSize> kUnitNameTexts = {
    "Wood Field", "Mine Deposit", "Arrow Tower", "Cannon Tower", "Slow Gun",
    "Axe Throwing Troll", "Elf Archer", "Catapult", "Magic Wizard", "",
};

const std::array<const char*, kUnitTableSize> kUnitDescriptionTexts = {
    "Collects wood.",
    "Collects gold.",
    "A wall that shoots arrows",
    "A wall that shoots cannon balls.",
    "Slows or freezes attacking units.",
    "A hearty unit that dose great damage.",
    "Does good damage. Dies easy",
    "Fires slow. Does a lots of damage.",
    "A frail old man with a boom stick.",
    "",
};

// The first row, worked through: with 60 reload ticks it acts every 61 ticks and adds 7 wood, so
// its 100 wood is earned back on the 15th yield.
const std::array<UnitStats, kUnitTableSize> kUnitStats = {{
    //  sym  shot  hp  reload power gold wood  yield        hit effect     wear
    {'W', '.', 6, 60, 7, 200, 100, Yield::wood, kNoEffect, 1},
    {'M', '.', 6, 20, 3, 100, 200, Yield::gold, kNoEffect, 1},
    {'A', '-', 20, 8, 1, 20, 80, Yield::none, kImpactFlash, 0},
    {'C', 'o', 20, 25, 3, 100, 40, Yield::none, 1, 0},
    {'S', '>', 10, 15, 2, 80, 40, Yield::none, kFreezeFlash, 0},
    {'T', '/', 20, 10, 5, 200, 80, Yield::none, kNoEffect, 0},
    {'O', '=', 6, 7, 4, 100, 200, Yield::none, kNoEffect, 0},
    {'K', 'O', 15, 40, 7, 80, 100, Yield::none, 2, 0},
    {'P', '~', 5, 100, 10, 420, 420, Yield::none, 5, 0},
    {'\0', '\0', 0, 0, 0, 0, 0, Yield::none, kNoEffect, 0},
}};

namespace {

std::array<std::string, kUnitTableSize> texts(const std::array<const char*, kUnitTableSize>& from) {
    std::array<std::string, kUnitTableSize> out;
    for (int i = 0; i < kUnitTableSize; ++i) out[i] = from[i];
    return out;
}

}  // namespace

std::array<std::string, kUnitTableSize> catalogueNameTexts() { return texts(kUnitNameTexts); }

std::array<std::string, kUnitTableSize> catalogueDescriptionTexts() {
    return texts(kUnitDescriptionTexts);
}

std::array<std::string, kUnitTableSize> catalogueSymbolTexts() {
    std::array<std::string, kUnitTableSize> out;
    // Stops before the tenth entry, whose NUL symbol would give a one-character string instead of
    // an empty one.
    for (int i = 0; i < kUnitTypes; ++i) out[i] = std::string(1, kUnitStats[i].symbol);
    return out;
}

UnitType unitTypeNamed(std::string_view name) {
    // The empty tenth name is not searched, so an empty text gives kNoUnitType, not 9.
    for (UnitType type = 0; type < kUnitTypes; ++type)
        if (name == kUnitNameTexts[type]) return type;
    return kNoUnitType;
}
