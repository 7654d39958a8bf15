/*
 * Sets up towers from the catalogue and runs their part of a tick. A slot is chosen, then
 * occupied, then filled by createTower, which relies on the position already being set. In a tick
 * each standing tower either shoots or yields stock, both paced by the same reload counter, and
 * then its shots move.
 */
#include "units/towers.h"

#include "enemies/effects.h"
#include "enemies/movement.h"
#include "state/state.h"
#include "units/battlefield.h"

void createTower(UnitType type) {
    Tower& t = game.towers[game.towerSlot];
    const UnitStats& stats = kUnitStats[type];
    t.power = stats.power;
    t.symbol = stats.symbol;
    t.reloadTicks = stats.reloadTicks;
    t.shotGlyph = stats.shotGlyph;
    for (Shot& shot : t.shots) shot.row = t.row;
    t.reloadCounter = 0;
    t.name = game.unitNames[type];
    t.kind = type;
    t.hp = stats.hp;
}

void placeStartingTowers() {
    for (int row = 0; row < kMapRows; ++row) {
        for (int col = 0; col < kMapCols; ++col) {
            if (DefenderLayout[row][col] != 'A') continue;
            // The highest free slot is taken each time, so with all slots free row 1's tower gets
            // slot 199 and row 19's slot 190.
            chooseTowerSlot();
            occupyTowerSlot(game.towers[game.towerSlot], row, col, kUnitStats[kArrowTower].symbol);
            createTower(kArrowTower);
        }
    }
}

void towersAct() {
    // Lower slots act first, each one firing, producing and moving its shots
    // before the next. No enemy moves meanwhile.
    const EnemiesStandStill enemiesStandStill;
    for (Tower& t : game.towers) {
        towerDeathCheck(t);
        if (!t.alive) continue;
        towerFire(t);
        towerProduce(t);
        moveShots(t);
    }
}

void towerFire(Tower& t) {
    if (isProducer(t.kind)) return;
    // With reloadTicks 3, three calls count up from 0 and the fourth is the first that can fire.
    if (t.reloadCounter < t.reloadTicks) {
        ++t.reloadCounter;
        return;
    }
    // Ready: it waits until an enemy is anywhere in its lane.
    if (!enemyInLane(t.row)) return;
    Shot& shot = t.shots[t.nextShot];
    shot.row = t.row;
    shot.col = t.col + 1;
    setShotActive(t, t.nextShot, 1);
    // Shots are reused in a ring: after 199 comes 0.
    if (++t.nextShot > kShotsPerTower - 1) t.nextShot = 0;
    t.reloadCounter = 0;
}

void towerProduce(Tower& t) {
    int* stock = nullptr;
    switch (kUnitStats[t.kind].yield) {
        case Yield::wood: stock = &game.wood; break;
        case Yield::gold: stock = &game.gold; break;
        case Yield::none: return;
    }
    if (t.reloadCounter < t.reloadTicks) {
        ++t.reloadCounter;
    } else {
        addToStock(*stock, t.power);
        t.reloadCounter = 0;
    }
}
