// Enemies on the move: the kill pass, walking and striking, breaches, and
// the position lookups that towers and shots use.
#pragma once

// Takes off every enemy whose hit points are gone, for 1 gold and 1 wood each.
void removeKilled();
// Each enemy on the field gathers progress, or steps left, or strikes the
// standing tower that blocks it.
void moveEnemies();
// An enemy that has walked past column 0 leaves the field and costs a life.
void handleBreaches();

// A random value from lo to hi in single precision; one draw per call.
float randomBetween(float lo, float hi);

// Lookups over all 1000 enemy slots; only enemies on the field count.
int enemyAt(int row, int col);
int enemyInLane(int row);
int enemyIndexAt(int row, int col);  // the lowest slot at the cell, or -1

// Lookups over the standing towers.
int towerAt(int row, int col);
// Deals `damage` to every standing tower at the cell. A negative damage heals,
// up to the largest int.
void hitTowersAt(int row, int col, int damage);

// While the towers take their turn no enemy moves, comes or goes. For as long
// as an EnemiesStandStill lives, the enemy lookups answer from an index of
// the field, made at the first lookup, instead of scanning 1000 slots each
// time. The answers are the same, the lowest slot still first.
struct EnemiesStandStill {
    EnemiesStandStill();
    ~EnemiesStandStill();
    EnemiesStandStill(const EnemiesStandStill&) = delete;
    EnemiesStandStill& operator=(const EnemiesStandStill&) = delete;
};

// While the enemies take their steps no tower moves or rises; towers only
// fall. For as long as a TowersStandStill lives, the tower lookups look only
// at the towers that stood at the cell at the first lookup, in slot order,
// and still test each one as they always do.
struct TowersStandStill {
    TowersStandStill();
    ~TowersStandStill();
    TowersStandStill(const TowersStandStill&) = delete;
    TowersStandStill& operator=(const TowersStandStill&) = delete;
};
