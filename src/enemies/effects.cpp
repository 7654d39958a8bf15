#include "enemies/effects.h"

#include <algorithm>
#include <string_view>

#include "enemies/movement.h"
#include "platform/terminal.h"
#include "record/colour_pairs.h"
#include "record/random.h"
#include "record/state.h"

namespace {

// What a hit writes under the enemy, by the name of the tower that fired.
struct HitEffect {
    std::string_view towerName;
    int code;
};
constexpr HitEffect kHitEffects[] = {
    {"Slow Gun", kFreezeFlash}, {"Magic Wizard", 5}, {"Catapult", 2},
    {"Cannon Tower", 1},        {"Arrow Tower", kImpactFlash},
};

void hitEnemy(const Tower& tower, const Shot& shot, int enemyIndex) {
    Enemy& enemy = game.enemies[enemyIndex];
    enemy.hp -= tower.power;
    for (const HitEffect& effect : kHitEffects) {
        if (tower.name != effect.towerName) continue;
        game.effectGrid[shot.row][shot.col] = effect.code;
        if (effect.code == kFreezeFlash) enemy.frozen = 1;
        break;
    }
}

// Explosions damage and flash the cells of rows 0..19 and columns 0..39.
constexpr int kBlastRows = 20;
constexpr int kBlastCols = 40;

}  // namespace

void moveShots(Tower& tower) {
    for (Shot& shot : tower.shots) {
        if (!shot.active) continue;
        // A shot is tested where it stands before it moves: it hits or moves, never both.
        int target = enemyIndexAt(tower.row, shot.col);
        if (target >= 0) {
            hitEnemy(tower, shot, target);
            shot.active = 0;
        } else if (++shot.col >= 40) {
            shot.active = 0;
        }
    }
}

int distanceSquared(int row1, int col1, int row2, int col2) {
    int dr = row1 - row2;
    int dc = col1 - col2;
    return dr * dr + dc * dc;
}

int withinRadius(int row1, int col1, int row2, int col2, int radius) {
    return distanceSquared(row1, col1, row2, col2) <= radius * radius ? 1 : 0;
}

void areaDamage(int row, int col, int radius, int damage) {
    // An enemy loses `damage` once for every blast cell that lies within the
    // radius of the enemy too, so the centre of a blast hurts most. The blast
    // cells are those within the radius of the centre, in rows 0..19 and
    // columns 0..39; none lies outside the square around the centre.
    const int firstRow = std::max(0, row - radius), lastRow = std::min(kBlastRows - 1, row + radius);
    const int firstCol = std::max(0, col - radius), lastCol = std::min(kBlastCols - 1, col + radius);

    // Count those cells for every place an enemy could stand (within twice the
    // radius of the centre), then charge each enemy on the field at once.
    static int cellsInReach[kEffectRows][kEffectCols];
    const int reach = 2 * radius;
    const int reachTop = std::max(0, row - reach), reachBottom = std::min(kEffectRows - 1, row + reach);
    const int reachLeft = std::max(0, col - reach), reachRight = std::min(kEffectCols - 1, col + reach);
    for (int p = reachTop; p <= reachBottom; ++p)
        for (int q = reachLeft; q <= reachRight; ++q) cellsInReach[p][q] = 0;
    for (int i = firstRow; i <= lastRow; ++i) {
        for (int j = firstCol; j <= lastCol; ++j) {
            if (!withinRadius(row, col, i, j, radius)) continue;
            const int top = std::max(reachTop, i - radius), bottom = std::min(reachBottom, i + radius);
            const int left = std::max(reachLeft, j - radius), right = std::min(reachRight, j + radius);
            for (int p = top; p <= bottom; ++p)
                for (int q = left; q <= right; ++q)
                    if (withinRadius(i, j, p, q, radius)) ++cellsInReach[p][q];
        }
    }
    for (Enemy& e : game.enemies) {
        if (!e.inWave || !e.onField) continue;
        if (e.row < reachTop || e.row > reachBottom || e.col < reachLeft || e.col > reachRight) continue;
        e.hp -= damage * cellsInReach[e.row][e.col];
    }

    // Every blast cell flashes, one draw each, row by row.
    for (int i = firstRow; i <= lastRow; ++i) {
        for (int j = firstCol; j <= lastCol; ++j) {
            if (!withinRadius(row, col, i, j, radius)) continue;
            if (nextRandom() % 2 == 0)
                platform::putCell(i, j, platform::cell('@', platform::colourPair(kPairRed)));
            else
                platform::putCell(i, j, platform::cell('#', platform::colourPair(kPairRed) | platform::kBold));
        }
    }
}

void updateEffects() {
    for (int i = 0; i < kEffectRows; ++i) {
        for (int j = 0; j < kEffectCols; ++j) {
            int& code = game.effectGrid[i][j];
            if (code <= 0) continue;
            if (code == kImpactFlash || code == kFreezeFlash) {
                char flash = code == kImpactFlash ? '*' : '%';
                platform::putCell(i, j, platform::cell(flash, platform::colourPair(kPairBlue) | platform::kBold));
                code = 0;
            } else {
                areaDamage(i, j, code, 1);
                code -= 1;
            }
        }
    }
}
