// The one game record and the small operations on its tower slots and effect
// grid. Every subsystem reads and writes these fields directly.
//
// The record is the bottom of the program: it includes only the catalogue
// beside it, and every layer above (enemies, units, ui, game, the programs)
// includes it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "state/catalogue.h"

inline constexpr int kTowerSlots = 200;
inline constexpr int kShotsPerTower = 200;
inline constexpr int kEnemySlots = 1000;
inline constexpr int kBuildBarSlots = 100;
inline constexpr int kEffectRows = 21;
inline constexpr int kEffectCols = 41;

// A flag holds 0 or 1 and nothing else.
using Flag = std::uint8_t;

struct Shot {
    int row;
    int col;
    Flag active;
};

// Which shots of a tower are in flight: bit i % 64 of word i / 64 is set
// exactly when shots[i].active is 1.
struct FlyingShots {
    std::array<std::uint64_t, (kShotsPerTower + 63) / 64> words;
};

struct Tower {
    int row;
    int col;
    int power;
    std::string name;  // a copy of the catalogue name
    UnitType kind;     // the kind it was made as, which its name names: what it does is looked up by it
    std::array<Shot, kShotsPerTower> shots;
    // The shots in flight, kept with their flags wherever those change, so
    // that moving and drawing visit only them.
    FlyingShots flying;
    int nextShot;
    int reloadTicks;
    int reloadCounter;
    Flag alive;
    int hp;
    char symbol;
    char shotGlyph;
};

struct Enemy {
    int col;
    float pace;      // progress needed for one step to the left
    float progress;  // progress gathered toward the next step
    int row;
    Flag inWave;     // belongs to the current wave, neither dead nor through
    Flag onField;    // released onto the battlefield
    Flag frozen;
    int hp;
    int attack;
    char glyph;
};

struct Panel {
    int left;
    int top;
    int height;
    int width;
};

using EffectGrid = std::array<std::array<int, kEffectCols>, kEffectRows>;

struct GameState {
    std::array<std::string, kUnitTableSize> unitSymbols = catalogueSymbolTexts();
    std::array<std::string, kUnitTableSize> unitDescriptions = catalogueDescriptionTexts();
    std::array<std::string, kUnitTableSize> unitNames = catalogueNameTexts();
    Flag waveStarted;
    Flag quitRequested;
    int selectedType;
    int towerSlot;
    std::array<Tower, kTowerSlots> towers;
    std::array<Panel, kBuildBarSlots> buildBar;
    Panel messagePanel;
    Panel statsPanel;
    int cursorRow;
    int cursorCol;
    EffectGrid effectGrid;
    int lives;
    int waveCountdown;
    int gold;
    int wave;
    int wood;
    int rosterSize;
    int maxActive;
    int delayMs;
    int hpBonus;
    std::array<Enemy, kEnemySlots> enemies;
};

// The game. Zero-filled before main runs, apart from the catalogue texts.
extern GameState game;

// Puts shot `index` of the tower in flight (1) or takes it out (0): its flag
// and the tower's set of shots in flight together.
inline void setShotActive(Tower& tower, int index, Flag active) {
    tower.shots[index].active = active;
    const std::uint64_t bit = std::uint64_t{1} << (index % 64);
    std::uint64_t& word = tower.flying.words[index / 64];
    word = active ? word | bit : word & ~bit;
}

// Calls visit(index) for every shot of the tower that is in flight when the
// call begins, in increasing index order. A visit may take its own shot out
// of flight.
template <class Visit>
void forEachFlyingShot(const Tower& tower, Visit visit) {
    for (int w = 0; w < static_cast<int>(tower.flying.words.size()); ++w) {
        for (std::uint64_t bits = tower.flying.words[w]; bits != 0; bits &= bits - 1)
            visit(w * 64 + std::countr_zero(bits));
    }
}

// Every cell of the effect grid to 0.
void clearEffectGrid();
// All 200 shots of the tower out of flight, then the slot free; nothing else
// changes.
void clearTowerSlot(Tower& tower);
void resetTowerStats(Tower& tower, int power, int reloadTicks);
void occupyTowerSlot(Tower& tower, int row, int col, char symbol);
// Stores the highest free slot in towerSlot; keeps the old value when none is free.
void chooseTowerSlot();
// True when every tower slot holds a standing tower.
bool allTowerSlotsTaken();
// The new-game reset of every tower slot: free, shots inactive, power 1, reload 3.
void resetAllTowerSlots();
// The counters of a new game; a restart plays at another speed than start-up.
void setNewGameCounters(int delayMs);
// The pause per tick (delayMs) moves by this step between these bounds.
inline constexpr int kDelayStepMs = 5, kFastestDelayMs = 0, kSlowestDelayMs = 5000;
// What a cleared wave pays, in gold and in wood alike.
inline constexpr int kWaveReward = 80;
// Adds a reward, a kill's pay or a yield to gold or wood. The stocks only
// grow by such amounts, and a wave that never ends (an enemy healing the
// producer that blocks it) lets producers fill them past the largest int in
// a long enough run: they stop there instead.
void addToStock(int& stock, int amount);
