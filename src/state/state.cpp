#include "state/state.h"

#include <limits>

GameState game;

void clearEffectGrid() {
    for (auto& row : game.effectGrid) row.fill(0);
}

namespace {

void landAllShots(Tower& tower) {
    for (Shot& shot : tower.shots) shot.active = 0;
    tower.flying.words.fill(0);
}

}  // namespace

void clearTowerSlot(Tower& tower) {
    landAllShots(tower);
    tower.alive = 0;
}

void resetTowerStats(Tower& tower, int power, int reloadTicks) {
    tower.reloadCounter = 0;
    tower.reloadTicks = reloadTicks;
    tower.power = power;
}

void occupyTowerSlot(Tower& tower, int row, int col, char symbol) {
    tower.row = row;
    tower.col = col;
    tower.symbol = symbol;
    tower.alive = 1;
    // Shots still in flight from the slot's fallen tower must not fly on in
    // the new tower's lane.
    landAllShots(tower);
}

void chooseTowerSlot() {
    // The highest free slot wins, so a fallen tower's slot is reused before
    // any lower one.
    for (int i = 0; i < kTowerSlots; ++i)
        if (!game.towers[i].alive) game.towerSlot = i;
}

bool allTowerSlotsTaken() {
    for (const Tower& tower : game.towers)
        if (!tower.alive) return false;
    return true;
}

void resetAllTowerSlots() {
    for (Tower& tower : game.towers) {
        clearTowerSlot(tower);
        resetTowerStats(tower, 1, 3);
    }
}

void addToStock(int& stock, int amount) {
    stock = amount > std::numeric_limits<int>::max() - stock ? std::numeric_limits<int>::max() : stock + amount;
}

void setNewGameCounters(int delayMs) {
    game.gold = 700;
    game.wood = 700;
    game.lives = 30;
    game.delayMs = delayMs;
    game.rosterSize = 40;
    game.maxActive = 20;
    game.waveCountdown = 300;
    game.wave = 1;
    game.hpBonus = 0;
}
