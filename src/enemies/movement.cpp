#include "enemies/movement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "record/state.h"

namespace {

bool onField(const Enemy& e) { return e.inWave && e.onField; }

}  // namespace

void removeKilled() {
    for (int i = 0; i < game.rosterSize; ++i) {
        Enemy& e = game.enemies[i];
        if (onField(e) && e.hp <= 0) {
            e.inWave = 0;
            e.onField = 0;
            game.gold += 1;
            game.wood += 1;
        }
    }
}

float randomBetween(float lo, float hi) {
    float span = hi - lo;
    // The largest results of rand() round up to 2^31 itself, so r can be 1.0.
    float r = static_cast<float>(std::rand()) / 2147483648.0f;
    return span * r + lo;
}

void moveEnemies() {
    for (int i = 0; i < game.rosterSize; ++i) {
        Enemy& e = game.enemies[i];
        if (!onField(e)) continue;
        if (e.progress < e.pace) {
            e.progress += e.frozen ? randomBetween(0.1f, 0.1f) : randomBetween(0.1f, 1.0f);
            continue;
        }
        e.progress = 0.0f;
        if (towerAt(e.row, e.col - 1))
            hitTowersAt(e.row, e.col - 1, e.attack);
        else
            e.col -= 1;
    }
}

void handleBreaches() {
    for (int i = 0; i < game.rosterSize; ++i) {
        Enemy& e = game.enemies[i];
        if (onField(e) && e.col < 0) {
            e.onField = 0;
            e.col = 39;
            e.inWave = 0;
            game.lives -= 1;
        }
    }
}

int enemyIndexAt(int row, int col) {
    for (int i = 0; i < kEnemySlots; ++i) {
        const Enemy& e = game.enemies[i];
        if (onField(e) && e.row == row && e.col == col) return i;
    }
    return -1;
}

int enemyAt(int row, int col) { return enemyIndexAt(row, col) >= 0 ? 1 : 0; }

int enemyInLane(int row) {
    // The column plays no part: an enemy already past a tower still makes it fire.
    for (const Enemy& e : game.enemies)
        if (onField(e) && e.row == row) return 1;
    return 0;
}

int towerAt(int row, int col) {
    for (const Tower& t : game.towers)
        if (t.alive && t.row == row && t.col == col) return 1;
    return 0;
}

void hitTowersAt(int row, int col, int damage) {
    for (Tower& t : game.towers) {
        if (!t.alive || t.row != row || t.col != col) continue;
        // A negative attack heals; a tower at 0 or below stops blocking at once.
        // Late waves heal by hundreds a strike, so the hit points stop at the
        // largest int rather than run past it.
        const std::int64_t hp = std::int64_t{t.hp} - damage;
        t.hp = static_cast<int>(std::min<std::int64_t>(hp, std::numeric_limits<int>::max()));
        if (t.hp <= 0) t.alive = 0;
    }
}
