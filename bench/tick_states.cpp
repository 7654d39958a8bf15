#include "tick_states.h"

#include <array>

#include "enemies/waves.h"
#include "game/main_loop.h"
#include "platform/headless/headless.h"
#include "state/state.h"
#include "units/towers.h"

namespace ticks {
namespace {

void newGame(unsigned seed) {
    platform::headless::reset();
    startUp(seed);
}

// A unit placed the way placement places one.
void placeUnit(UnitType type, int row, int col) {
    chooseTowerSlot();
    occupyTowerSlot(game.towers[game.towerSlot], row, col, kUnitStats[type].symbol);
    createTower(type);
}

// Every enemy slot on the field in the lanes, never killed; they stand still
// while the countdown runs.
void fillEnemySlots(int firstCol, int cols) {
    game.rosterSize = kEnemySlots;
    game.maxActive = kEnemySlots;
    for (int i = 0; i < kEnemySlots; ++i) {
        Enemy& e = game.enemies[i];
        e = Enemy{};
        e.row = 1 + 2 * (i % 10);
        e.col = firstCol + (i / 10) % cols;
        e.inWave = e.onField = 1;
        e.hp = 1 << 30;
        e.pace = 10.0f;
        e.attack = 0;
        e.glyph = 'r';
    }
}

void setUpOpening() {
    newGame(1);
    game.waveCountdown = -1;  // straight into the wave
}

void setUpCountdown() { newGame(1); }

// Wave 8 as a player who has held out so far meets it: the ten Arrow Towers
// and eighteen more of every kind, the wave released and well under way.
void setUpMidGame() {
    newGame(8);
    struct Unit {
        UnitType type;
        int row, col;
    };
    constexpr Unit kUnits[] = {
        {kWoodField, 1, 4},    {kWoodField, 19, 4},    {kMineDeposit, 3, 4},   {kMineDeposit, 17, 4},
        {kCannonTower, 5, 9},  {kCannonTower, 9, 9},   {kCannonTower, 15, 9},  {kSlowGun, 7, 14},
        {kSlowGun, 11, 14},    {kSlowGun, 13, 14},     {kAxeThrowingTroll, 1, 12},
        {kAxeThrowingTroll, 19, 12},                   {kElfArcher, 3, 8},     {kElfArcher, 17, 8},
        {kCatapult, 5, 6},     {kCatapult, 15, 6},     {kMagicWizard, 9, 5},   {kMagicWizard, 11, 5},
    };
    for (const Unit& u : kUnits) placeUnit(u.type, u.row, u.col);
    const int wave = 8;
    game.wave = wave;
    game.rosterSize = 40 + 20 * (wave - 1);
    game.maxActive = 20 + 5 * (wave - 1);
    game.hpBonus = 2 * (wave - 1);
    buildRoster();
    game.waveCountdown = -1;
    for (int i = 0; i < 150; ++i) playTick();
}

// Six Arrow Towers at columns 3..8 of every lane fire at the enemies that
// stand behind them in columns 0..2, so their shots fly to the gate.
void setUpShotsFlying() {
    newGame(1);
    resetAllTowerSlots();
    for (int row = 1; row <= 19; row += 2) {
        for (int col = 3; col <= 8; ++col) {
            placeUnit(kArrowTower, row, col);
            game.towers[game.towerSlot].reloadCounter = (row + col) % 9;
        }
    }
    fillEnemySlots(0, 3);
    game.waveCountdown = 1 << 30;  // nobody walks
    for (int i = 0; i < 40; ++i) playTick();
}

// Twenty Magic Wizards in each lane, columns 3..22, ready to fire.
void setUpHeaviest() {
    newGame(1);
    resetAllTowerSlots();
    int slot = 0;
    for (int row = 1; row <= 19; row += 2) {
        for (int col = 3; col <= 22; ++col) {
            game.towerSlot = slot++;
            occupyTowerSlot(game.towers[game.towerSlot], row, col, 'P');
            createTower(kMagicWizard);
            game.towers[game.towerSlot].reloadCounter = game.towers[game.towerSlot].reloadTicks;
        }
    }
    fillEnemySlots(4, 36);  // every one blocked by a wizard: nobody walks through
    game.waveCountdown = -1;
}

// A blast of radius 5 pending under every wizard's lane cell.
void armBlasts() {
    for (int r = 1; r <= 19; r += 2)
        for (int c = 3; c <= 22; ++c) game.effectGrid[r][c] = 5;
}

constexpr std::array kStates = {
    TickState{"opening", 500, setUpOpening, nullptr},
    TickState{"countdown", 300, setUpCountdown, nullptr},
    TickState{"midGame", 300, setUpMidGame, nullptr},
    TickState{"shotsFlying", 200, setUpShotsFlying, nullptr},
    TickState{"heaviest", 100, setUpHeaviest, armBlasts},
};

}  // namespace

std::span<const TickState> tickStates() { return kStates; }

const TickState* findTickState(std::string_view name) {
    for (const TickState& s : kStates)
        if (s.name == name) return &s;
    return nullptr;
}

void playTick() {
    platform::headless::beginTick();
    runTick();
}

}  // namespace ticks
