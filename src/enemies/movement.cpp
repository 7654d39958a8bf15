#include "enemies/movement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "state/random.h"
#include "state/state.h"

namespace {

bool onField(const Enemy& e) { return e.inWave && e.onField; }

// The indexes cover the cells of rows 0..20 and columns 0..40; a lookup
// elsewhere scans the tables as always.
constexpr int kIndexRows = kEffectRows;
constexpr int kIndexCols = kEffectCols;

bool indexed(int row, int col) { return row >= 0 && row < kIndexRows && col >= 0 && col < kIndexCols; }

int cellOf(int row, int col) { return row * kIndexCols + col; }

// The lowest slot on the field in each cell, and whether anyone is on the
// field in each row, while enemies stand still.
struct EnemyIndex {
    bool standStill = false;
    bool built = false;
    std::array<std::int16_t, kIndexRows * kIndexCols> lowestAt;
    std::array<std::uint8_t, kIndexRows> inLane;
};
EnemyIndex enemyIndex;

void buildEnemyIndex() {
    enemyIndex.lowestAt.fill(-1);
    enemyIndex.inLane.fill(0);
    // Most slots are off the field: eight at a time are passed over with one
    // test of their onField flags.
    constexpr int kGroup = 8;
    static_assert(kEnemySlots % kGroup == 0);
    const Enemy* enemies = game.enemies.data();
    for (int group = 0; group < kEnemySlots; group += kGroup) {
        const Enemy* e = enemies + group;
        if ((e[0].onField | e[1].onField | e[2].onField | e[3].onField | e[4].onField | e[5].onField |
             e[6].onField | e[7].onField) == 0)
            continue;
        for (int i = group; i < group + kGroup; ++i) {
            const Enemy& one = enemies[i];
            if (!onField(one) || !indexed(one.row, one.col)) continue;
            std::int16_t& lowest = enemyIndex.lowestAt[cellOf(one.row, one.col)];
            if (lowest < 0) lowest = static_cast<std::int16_t>(i);
            enemyIndex.inLane[one.row] = 1;
        }
    }
    enemyIndex.built = true;
}

// Whether the enemy index answers the lookup of that cell (of that row, for
// a lane, with column 0).
bool enemyIndexAnswers(int row, int col) {
    if (!enemyIndex.standStill || !indexed(row, col)) return false;
    if (!enemyIndex.built) buildEnemyIndex();
    return true;
}

// The standing towers of each cell, in slot order, while towers stand
// still: the lowest slot of the cell, and after each slot the next one of
// its cell; -1 ends both.
struct TowerIndex {
    bool standStill = false;
    bool built = false;
    std::array<std::int16_t, kIndexRows * kIndexCols> lowestAt;
    std::array<std::int16_t, kTowerSlots> nextInCell;
};
TowerIndex towerIndex;

void buildTowerIndex() {
    towerIndex.lowestAt.fill(-1);
    for (int slot = kTowerSlots - 1; slot >= 0; --slot) {
        const Tower& t = game.towers[slot];
        if (!t.alive || !indexed(t.row, t.col)) continue;
        std::int16_t& lowest = towerIndex.lowestAt[cellOf(t.row, t.col)];
        towerIndex.nextInCell[slot] = lowest;
        lowest = static_cast<std::int16_t>(slot);
    }
    towerIndex.built = true;
}

bool towerIndexAnswers(int row, int col) {
    if (!towerIndex.standStill || !indexed(row, col)) return false;
    if (!towerIndex.built) buildTowerIndex();
    return true;
}

// The slots of the towers that may stand at a cell, in increasing order:
// every slot, or while towers stand still those that stood there then.
struct TowerSlotsAt {
    int row, col;
    bool fromIndex;
    struct Iterator {
        int slot;
        bool fromIndex;
        int operator*() const { return slot; }
        Iterator& operator++() {
            slot = fromIndex ? towerIndex.nextInCell[slot] : (slot + 1 < kTowerSlots ? slot + 1 : -1);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return slot != other.slot; }
    };
    Iterator begin() const { return {fromIndex ? towerIndex.lowestAt[cellOf(row, col)] : 0, fromIndex}; }
    Iterator end() const { return {-1, fromIndex}; }
};

TowerSlotsAt towerSlotsAt(int row, int col) { return TowerSlotsAt{row, col, towerIndexAnswers(row, col)}; }

}  // namespace

EnemiesStandStill::EnemiesStandStill() {
    enemyIndex.standStill = true;
    enemyIndex.built = false;
}
EnemiesStandStill::~EnemiesStandStill() { enemyIndex.standStill = false; }

TowersStandStill::TowersStandStill() {
    towerIndex.standStill = true;
    towerIndex.built = false;
}
TowersStandStill::~TowersStandStill() { towerIndex.standStill = false; }

void removeKilled() {
    for (int i = 0; i < game.rosterSize; ++i) {
        Enemy& e = game.enemies[i];
        if (onField(e) && e.hp <= 0) {
            e.inWave = 0;
            e.onField = 0;
            addToStock(game.gold, 1);
            addToStock(game.wood, 1);
        }
    }
}

float randomBetween(float lo, float hi) {
    float span = hi - lo;
    // The largest draws round up to 2^31 itself, so r can be 1.0.
    float r = static_cast<float>(nextRandom()) / 2147483648.0f;
    return span * r + lo;
}

void moveEnemies() {
    const TowersStandStill towersStandStill;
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
    if (enemyIndexAnswers(row, col)) return enemyIndex.lowestAt[cellOf(row, col)];
    for (int i = 0; i < kEnemySlots; ++i) {
        const Enemy& e = game.enemies[i];
        if (onField(e) && e.row == row && e.col == col) return i;
    }
    return -1;
}

int enemyAt(int row, int col) { return enemyIndexAt(row, col) >= 0 ? 1 : 0; }

int enemyInLane(int row) {
    // The column plays no part: an enemy already past a tower still makes it fire.
    if (enemyIndexAnswers(row, 0)) return enemyIndex.inLane[row];
    for (const Enemy& e : game.enemies)
        if (onField(e) && e.row == row) return 1;
    return 0;
}

int towerAt(int row, int col) {
    for (int slot : towerSlotsAt(row, col)) {
        const Tower& t = game.towers[slot];
        if (t.alive && t.row == row && t.col == col) return 1;
    }
    return 0;
}

void hitTowersAt(int row, int col, int damage) {
    for (int slot : towerSlotsAt(row, col)) {
        Tower& t = game.towers[slot];
        if (!t.alive || t.row != row || t.col != col) continue;
        // A negative attack heals; a tower at 0 or below stops blocking at once.
        // Late waves heal by hundreds a strike, so the hit points stop at the
        // largest int rather than run past it.
        const std::int64_t hp = std::int64_t{t.hp} - damage;
        t.hp = static_cast<int>(std::min<std::int64_t>(hp, std::numeric_limits<int>::max()));
        if (t.hp <= 0) t.alive = 0;
    }
}
