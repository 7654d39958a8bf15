#include "enemies/effects.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "enemies/movement.h"
#include "platform/terminal.h"
#include "state/colour_pairs.h"
#include "state/random.h"
#include "state/state.h"

namespace {

void hitEnemy(const Tower& tower, const Shot& shot, int enemyIndex) {
    Enemy& enemy = game.enemies[enemyIndex];
    enemy.hp -= tower.power;
    // What the hit leaves under the enemy is the firing kind's.
    const int effect = kUnitStats[tower.kind].hitEffect;
    if (effect == kNoEffect) return;
    game.effectGrid[shot.row][shot.col] = effect;
    if (effect == kFreezeFlash) enemy.frozen = 1;
}

// Explosions damage and flash the cells of rows 0..19 and columns 0..39.
constexpr int kBlastRows = 20;
constexpr int kBlastCols = 40;

// Every cell of rows 0..20 and columns 0..40 lies within this distance of
// every cell of the blast field, so a larger radius reaches no farther.
constexpr int kWidestRadius = 45;

// kHalfWidth[r][d]: the largest w with d^2 + w^2 <= r^2, or -1 when d > r.
// The cells of a disc of radius r in the row d rows from its centre are the
// columns within kHalfWidth[r][d] of the centre's.
constexpr auto kHalfWidth = [] {
    std::array<std::array<std::int8_t, kWidestRadius + 1>, kWidestRadius + 1> table{};
    for (int r = 0; r <= kWidestRadius; ++r) {
        for (int d = 0; d <= kWidestRadius; ++d) {
            int w = -1;
            while (w + 1 <= r && d * d + (w + 1) * (w + 1) <= r * r) ++w;
            table[r][d] = static_cast<std::int8_t>(w);
        }
    }
    return table;
}();

struct Blast {
    int row;
    int col;
    int radius;  // 0..kWidestRadius
};

// The blasts of one effect pass.
struct BlastList {
    std::array<Blast, kEffectRows * kEffectCols> blasts;
    int count = 0;
};

// The cells of the blast field that a blast covers, row by row: calls
// visit(row, firstCol, lastCol) for each row it reaches.
template <class Visit>
void forEachBlastRow(const Blast& b, Visit visit) {
    const int top = std::max(0, b.row - b.radius), bottom = std::min(kBlastRows - 1, b.row + b.radius);
    for (int i = top; i <= bottom; ++i) {
        const int w = kHalfWidth[b.radius][std::abs(i - b.row)];
        const int first = std::max(0, b.col - w), last = std::min(kBlastCols - 1, b.col + w);
        if (first <= last) visit(i, first, last);
    }
}

// A blast's flash of a cell, by its draw's remainder by 2.
constexpr platform::Cell kFlash[2] = {platform::cell('@', platform::colourPair(kPairRed)),
                                      platform::cell('#', platform::colourPair(kPairRed) | platform::kBold)};

// Every cell of the blast flashes, one draw each, row by row.
void flashBlast(const Blast& b) {
    forEachBlastRow(b, [](int i, int first, int last) {
        std::array<platform::Cell, kBlastCols> row;
        // A draw is never negative: its remainder by 2 is its lowest bit.
        for (int j = first; j <= last; ++j) row[j - first] = kFlash[nextRandom() & 1];
        platform::putCells(i, first, std::span(row).first(last - first + 1));
    });
}

// Counts of covered cells by row, as prefix sums with a margin of
// kWidestRadius cells of zeros above and below the blast field and of
// constant sums left and right of it, so that any disc of radius up to
// kWidestRadius centred on the effect grid is summed row by row without
// clipping: coveredLeftOf[i][j] is the number of covered cells of row i left of
// column j (kept row by row in one array). Only the rows of the field are
// ever written.
constexpr int kMargin = kWidestRadius;
constexpr int kPrefixCols = kMargin + kBlastCols + 1 + kMargin + 1;
constexpr int kPrefixRows = kMargin + kBlastRows + kMargin + 1;
std::array<int, kPrefixRows * kPrefixCols> coveredLeftOf;  // row by row

// Row i of coveredLeftOf[], from its column -kMargin.
int* prefixRow(int i) { return coveredLeftOf.data() + (i + kMargin) * kPrefixCols; }

// coveredLeftOf[] seen from the cell (row, col): its row i and column j are at
// base[(i - row) * kPrefixCols + (j - col)].
const int* prefixFrom(int row, int col) { return prefixRow(row) + col + kMargin; }

// An enemy loses `damage` once for every blast cell that lies within the
// blast's radius of the enemy too, so the centre of a blast hurts most and
// several blasts add up. The cells covered by the blasts of one radius are
// counted once per cell; then each cell where enemies stand sums the counts
// of the cells within that radius of it, row by row from prefix sums. Enemies
// count from rows 0..20 and columns 0..40, the cells of the effect grid.
void chargeBlasts(const BlastList& list, int damage) {
    if (list.count == 0) return;

    // The enemies on the field, and the cells where they stand, each once.
    static std::array<std::int16_t, kEffectRows * kEffectCols> placeOfCell = [] {
        std::array<std::int16_t, kEffectRows * kEffectCols> none;
        none.fill(-1);
        return none;
    }();
    static std::array<int, kEffectRows * kEffectCols> places;  // cell index, for each place
    static std::array<int, kEffectRows * kEffectCols> loss;    // cells shared, for each place
    struct Charged {
        int slot;
        int place;
    };
    static std::array<Charged, kEnemySlots> charged;
    int placeCount = 0, chargedCount = 0;
    for (int slot = 0; slot < kEnemySlots; ++slot) {
        const Enemy& e = game.enemies[slot];
        if (!e.inWave || !e.onField) continue;
        if (e.row < 0 || e.row >= kEffectRows || e.col < 0 || e.col >= kEffectCols) continue;
        const int cell = e.row * kEffectCols + e.col;
        if (placeOfCell[cell] < 0) {
            placeOfCell[cell] = static_cast<std::int16_t>(placeCount);
            places[placeCount] = cell;
            loss[placeCount] = 0;
            ++placeCount;
        }
        charged[chargedCount++] = Charged{slot, placeOfCell[cell]};
    }
    for (int p = 0; p < placeCount; ++p) placeOfCell[places[p]] = -1;
    if (chargedCount == 0) return;

    // Blasts by radius: one count of covered cells per radius.
    std::array<int, kWidestRadius + 2> firstOfRadius{};
    for (int n = 0; n < list.count; ++n) ++firstOfRadius[list.blasts[n].radius + 1];
    for (int r = 1; r <= kWidestRadius + 1; ++r) firstOfRadius[r] += firstOfRadius[r - 1];
    static std::array<Blast, kEffectRows * kEffectCols> byRadius;
    std::array<int, kWidestRadius + 1> filled{};
    for (int n = 0; n < list.count; ++n) {
        const Blast& b = list.blasts[n];
        byRadius[firstOfRadius[b.radius] + filled[b.radius]++] = b;
    }

    for (int r = 0; r <= kWidestRadius; ++r) {
        if (filled[r] == 0) continue;
        // Where each blast's row of cells starts and ends, then the prefix
        // sums, wide enough for the discs of radius r around every place.
        static int starts[kBlastRows][kBlastCols + 1];
        for (auto& row : starts)
            for (int& n : row) n = 0;
        for (int n = firstOfRadius[r]; n < firstOfRadius[r + 1]; ++n) {
            forEachBlastRow(byRadius[n], [](int i, int first, int last) {
                starts[i][first] += 1;
                starts[i][last + 1] -= 1;
            });
        }
        for (int i = 0; i < kBlastRows; ++i) {
            int* row = prefixRow(i) + kMargin;
            for (int j = -r; j <= 0; ++j) row[j] = 0;
            int depth = 0, sum = 0;
            for (int j = 0; j < kBlastCols; ++j) {
                depth += starts[i][j];
                sum += depth;
                row[j + 1] = sum;
            }
            for (int j = kBlastCols + 1; j <= kBlastCols + r + 1; ++j) row[j] = sum;
        }
        // The disc of radius r as offsets from its centre into coveredLeftOf[]:
        // each of its rows adds coveredLeftOf[][last + 1] - coveredLeftOf[][first].
        std::array<int, 2 * kWidestRadius + 1> rightEnds, leftEnds;
        for (int d = -r; d <= r; ++d) {
            const int w = kHalfWidth[r][std::abs(d)];
            rightEnds[d + r] = d * kPrefixCols + w + 1;
            leftEnds[d + r] = d * kPrefixCols - w;
        }
        for (int p = 0; p < placeCount; ++p) {
            const int* base = prefixFrom(places[p] / kEffectCols, places[p] % kEffectCols);
            int shared = 0;
            for (int k = 0; k <= 2 * r; ++k) shared += base[rightEnds[k]] - base[leftEnds[k]];
            loss[p] += shared;
        }
    }

    for (int n = 0; n < chargedCount; ++n) game.enemies[charged[n].slot].hp -= damage * loss[charged[n].place];
}

// A blast of an effect code or of areaDamage, centred on the effect grid:
// radii past the widest reach no farther and are taken as the widest.
Blast blastAt(int row, int col, int radius) { return Blast{row, col, std::min(radius, kWidestRadius)}; }

}  // namespace

void moveShots(Tower& tower) {
    forEachFlyingShot(tower, [&tower](int index) {
        Shot& shot = tower.shots[index];
        // A shot is tested where it stands before it moves: it hits or moves, never both.
        int target = enemyIndexAt(tower.row, shot.col);
        if (target >= 0) {
            hitEnemy(tower, shot, target);
            setShotActive(tower, index, 0);
        } else if (++shot.col >= 40) {
            setShotActive(tower, index, 0);
        }
    });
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
    if (radius < 0) return;  // no cell is within a negative radius
    static BlastList one;
    one.blasts[0] = blastAt(row, col, radius);
    one.count = 1;
    chargeBlasts(one, damage);
    flashBlast(one.blasts[0]);
}

void updateEffects() {
    static BlastList blasts;
    blasts.count = 0;
    for (int i = 0; i < kEffectRows; ++i) {
        // Most rows hold no code at all: one look at the whole row first,
        // which the compiler makes a few instructions.
        int anyCode = 0;
        for (int code : game.effectGrid[i]) anyCode |= code > 0;
        if (!anyCode) continue;
        for (int j = 0; j < kEffectCols; ++j) {
            int& code = game.effectGrid[i][j];
            if (code <= 0) continue;
            if (code == kImpactFlash || code == kFreezeFlash) {
                char flash = code == kImpactFlash ? '*' : '%';
                platform::putCell(i, j, platform::cell(flash, platform::colourPair(kPairBlue) | platform::kBold));
                code = 0;
            } else {
                // The blast flashes now; the enemies pay for all the blasts
                // of the pass together at its end, since nothing in between
                // looks at their hit points.
                blasts.blasts[blasts.count] = blastAt(i, j, code);
                flashBlast(blasts.blasts[blasts.count++]);
                code -= 1;
            }
        }
    }
    chargeBlasts(blasts, 1);
}
