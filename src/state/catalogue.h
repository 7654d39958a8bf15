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

// Effect codes of the battlefield's effect grid: 1..5 an explosion of that
// radius, counted down one per tick; 8 a freeze flash; 9 an impact flash.
inline constexpr int kNoEffect = 0;
inline constexpr int kFreezeFlash = 8;
inline constexpr int kImpactFlash = 9;

// What a producer adds to, every time it acts.
enum class Yield : char { none, wood, gold };

struct UnitStats {
    char symbol;     // drawn on the map and stored in the tower
    char shotGlyph;  // drawn for its shots
    int hp;
    int reloadTicks;  // a unit with reload time R acts every R + 1 ticks
    int power;        // damage per hit, or wood or gold per yield
    int goldCost;
    int woodCost;
    // What the kind does, looked up by its index wherever the rules act.
    Yield yield;      // a producer never fires
    int hitEffect;    // written under an enemy its shot hits; a freeze flash also freezes it
    int wearPerWave;  // hit points lost at every cleared wave
};


extern const std::array<UnitStats, kUnitTableSize> kUnitStats;
extern const std::array<const char*, kUnitTableSize> kUnitNameTexts;
extern const std::array<const char*, kUnitTableSize> kUnitDescriptionTexts;

inline bool isProducer(UnitType type) { return kUnitStats[type].yield != Yield::none; }

// The kind whose catalogue name is `name`, or kNoUnitType. A placed tower
// keeps its kind's name, and beside it its index (`Tower::kind`, which
// follows from the name); this is how the two are checked against each other.
inline constexpr UnitType kNoUnitType = -1;
UnitType unitTypeNamed(std::string_view name);

// The three text tables of the game record, built once before the game starts.
std::array<std::string, kUnitTableSize> catalogueNameTexts();
std::array<std::string, kUnitTableSize> catalogueDescriptionTexts();
std::array<std::string, kUnitTableSize> catalogueSymbolTexts();
