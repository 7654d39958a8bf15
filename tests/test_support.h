// Small fixtures shared by the game's tests: a fresh record and screen, a
// started game, one tick, and enemies and towers set where a test wants them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game/main_loop.h"
#include "platform/headless/headless.h"
#include "state/state.h"
#include "units/towers.h"

namespace test {

// An all-zero game record (the catalogue texts built) and a blank screen
// with no keys.
inline void resetWorld() {
    platform::headless::reset();
    static const GameState fresh{};
    game = fresh;
}

// A game as the program starts it, seeded with `seed`.
inline void startGame(unsigned seed = 1) {
    resetWorld();
    startUp(seed);
}

// One main-loop tick.
inline void tick() {
    platform::headless::beginTick();
    runTick();
}

inline void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
}

// An enemy on the field in `slot`, standing still (it needs 10 progress per step).
inline Enemy& putEnemy(int slot, int row, int col, int hp = 10) {
    Enemy& e = game.enemies[slot];
    e = Enemy{};
    e.row = row;
    e.col = col;
    e.hp = hp;
    e.inWave = 1;
    e.onField = 1;
    e.pace = 10.0f;
    e.glyph = 'm';
    if (game.rosterSize <= slot) game.rosterSize = slot + 1;
    return e;
}

// A standing tower of `type` in `slot`, created the way placement creates one.
inline Tower& putTower(int slot, UnitType type, int row, int col) {
    game.towerSlot = slot;
    occupyTowerSlot(game.towers[slot], row, col, kUnitStats[type].symbol);
    createTower(type);
    return game.towers[slot];
}

// A shot of `tower` in flight at (`row`, `col`), in slot `index` of its pool.
inline Shot& putShot(Tower& tower, int index, int row, int col) {
    Shot& shot = tower.shots[index];
    shot.row = row;
    shot.col = col;
    setShotActive(tower, index, 1);
    return shot;
}

// The characters of a screen row from `col`, `length` of them.
inline std::string screenText(int row, int col, int length) {
    return platform::headless::rowText(row).substr(col, length);
}

// Keys that come one per read from the next read on: the first is waiting for
// the next read, the second for the read after it, and so on. A placement
// pass's flush never drops them, since each arrives only just before its read.
inline void keysOnePerRead(const std::vector<int>& codes) {
    std::vector<platform::headless::KeyEvent> events;
    long read = platform::headless::readClock();
    for (int code : codes) events.push_back({++read, code});
    platform::headless::setScript(std::move(events));
}

// Every roster slot empty, as when the whole wave has been killed.
inline void emptyRoster() {
    for (int i = 0; i < game.rosterSize; ++i) {
        game.enemies[i].inWave = 0;
        game.enemies[i].onField = 0;
    }
}

}  // namespace test
