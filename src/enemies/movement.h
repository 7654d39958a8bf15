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

// A random value from lo to hi in single precision; one rand() per call.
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
