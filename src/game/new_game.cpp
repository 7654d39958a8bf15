/*
 * Restarts play in place; the counters come first because buildRoster reads rosterSize, wave and
 * hpBonus.
 */
#include "game/new_game.h"

#include "enemies/waves.h"
#include "state/state.h"
#include "units/towers.h"

void startNewGame(int delayMs) {
    setNewGameCounters(delayMs);
    buildRoster();
    clearEffectGrid();
    game.cursorCol = 2;
    game.cursorRow = 2;
    resetAllTowerSlots();
    placeStartingTowers();
}
