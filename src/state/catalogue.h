// The nine kinds of unit the player can buy. Every table has room for ten
// entries; the tenth stays empty and no kind uses it.
//
// Constant data beside the record: the record's own text tables are built
// from it, and purchase, towers and the build bar all read it.
#pragma once

#include <array>
#include <string>
#include <string_view>

// An index into every catalogue table.
using UnitType = int;

inline constexpr int kUnitTypes = 9;
inline constexpr int kUnitTableSize = 10;

enum : UnitType {
    kWoodField,
    kMineDeposit,
    kArrowTower,
    kCannonTower,
    kSlowGun,
    kAxeThrowingTroll,
    kElfArcher,
    kCatapult,
    kMagicWizard,
};

struct UnitStats {
    char symbol;     // drawn on the map and stored in the tower
    char shotGlyph;  // drawn for its shots
    int hp;
    int reloadTicks;  // a unit with reload time R acts every R + 1 ticks
    int power;        // damage per hit, or wood or gold per yield
    int goldCost;
    int woodCost;
};

extern const std::array<UnitStats, kUnitTableSize> kUnitStats;
extern const std::array<const char*, kUnitTableSize> kUnitNameTexts;
extern const std::array<const char*, kUnitTableSize> kUnitDescriptionTexts;

// The kind whose catalogue name is `name`, or kNoUnitType. A placed tower
// keeps only its kind's name, and what it does is chosen by that name; code
// that needs its kind for anything else asks here.
inline constexpr UnitType kNoUnitType = -1;
UnitType unitTypeNamed(std::string_view name);

// The three text tables of the game record, built once before the game starts.
std::array<std::string, kUnitTableSize> catalogueNameTexts();
std::array<std::string, kUnitTableSize> catalogueDescriptionTexts();
std::array<std::string, kUnitTableSize> catalogueSymbolTexts();
