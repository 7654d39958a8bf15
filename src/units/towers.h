// Standing towers: creation from the catalogue, the starting Arrow Towers,
// and what each tower does in a tick.
#pragma once

#include "state/catalogue.h"
#include "state/state.h"

// Fills towers[towerSlot] from the catalogue; occupyTowerSlot comes first.
void createTower(UnitType type);
// An Arrow Tower on every 'A' of the defender layout.
void placeStartingTowers();
// Every standing tower fires or produces, then moves its shots.
void towersAct();
void towerFire(Tower& tower);
void towerProduce(Tower& tower);
// A tower whose hit points are gone has fallen.
inline void towerDeathCheck(Tower& tower) {
    if (tower.hp <= 0) tower.alive = 0;
}
