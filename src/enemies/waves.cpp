#include "enemies/waves.h"

#include <algorithm>

#include "state/enemy_kinds.h"
#include "state/random.h"
#include "state/state.h"

namespace {

void buildEnemy(Enemy& e) {
    const int weaken = game.wave / 3;
    const EnemyKind kind = nextRandom() % kEnemyKinds;
    e.glyph = kEnemyGlyphs[kind];
    // Kind 0's random part would always be 0, and the walker strikes for 1:
    // neither draws for its attack.
    if (kind == 0)
        e.attack = 4 - weaken;
    else if (kind == kWalkerKind)
        e.attack = 1;
    else
        e.attack = nextRandom() % (kind + 1) - weaken + 4;
    e.hp = nextRandom() % (2 * kind + 5) + game.hpBonus - weaken + 3;
    pickLane(e);
    e.inWave = 1;
    int pace = nextRandom() % 8 - weaken + 3;
    if (kind == kWalkerKind) pace = nextRandom() % 10 - weaken;
    e.pace = static_cast<float>(std::max(pace, 1));
    e.col = 39;
    e.progress = 0.0f;
    e.frozen = 0;
}

}  // namespace

void pickLane(Enemy& enemy) {
    do {
        enemy.row = nextRandom() % 20;
    } while (enemy.row % 2 == 0);
}

void buildRoster() {
    for (int i = 0; i < game.rosterSize; ++i) buildEnemy(game.enemies[i]);
    clearEffectGrid();
}

int countOnField() {
    int n = 0;
    for (int i = 0; i < game.rosterSize; ++i)
        if (game.enemies[i].inWave && game.enemies[i].onField) ++n;
    return n;
}

int countCleared() {
    int n = 0;
    for (int i = 0; i < game.rosterSize; ++i)
        if (!game.enemies[i].inWave && !game.enemies[i].onField) ++n;
    return n;
}

void releaseEnemies() {
    // Counted once and kept up to date: the same as counting afresh for every
    // waiting slot, since only this loop changes the count.
    int onField = countOnField();
    for (int i = 0; i < game.rosterSize && onField < game.maxActive; ++i) {
        Enemy& e = game.enemies[i];
        if (e.inWave && !e.onField) {
            e.onField = 1;
            ++onField;
        }
    }
}

void checkWaveCleared() {
    if (countCleared() != game.rosterSize) return;
    game.wave += 1;
    game.waveCountdown = 300;
    game.waveStarted = 0;
    // The roster never outgrows the enemy table.
    game.rosterSize = std::min(game.rosterSize + 20, kEnemySlots);
    game.maxActive += 5;
    game.hpBonus += 2;
    addToStock(game.gold, kWaveReward);
    addToStock(game.wood, kWaveReward);
    buildRoster();
    // Producers wear by a hit point a wave.
    for (Tower& t : game.towers)
        if (t.alive) t.hp -= kUnitStats[t.kind].wearPerWave;
}
