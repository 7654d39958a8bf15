// The indexed lookups and the set of shots in flight against the plain scans
// they replace: random crowds of enemies and towers sharing cells, some off
// the field or fallen, some outside the battlefield, every cell asked about.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "enemies/effects.h"
#include "enemies/movement.h"
#include "platform/terminal.h"
#include "test_support.h"
#include "ui/battlefield_view.h"

namespace {

// A position on the battlefield, now and then just outside it or far off.
std::pair<int, int> somewhere(std::mt19937& pick) {
    if (pick() % 20 == 0) {
        const int odd[] = {-1, 21, 41, 100, -100};
        return {odd[pick() % 5], static_cast<int>(pick() % 41)};
    }
    // A few cells are crowded so that the lowest slot must win.
    if (pick() % 3 == 0) return {7 + static_cast<int>(pick() % 3), 20 + static_cast<int>(pick() % 2)};
    return {static_cast<int>(pick() % 21), static_cast<int>(pick() % 41)};
}

void randomCrowd(std::mt19937& pick, int enemies) {
    test::resetWorld();
    for (int n = 0; n < enemies; ++n) {
        const auto [row, col] = somewhere(pick);
        Enemy& e = test::putEnemy(static_cast<int>(pick() % kEnemySlots), row, col);
        const unsigned state = pick() % 6;
        if (state == 0) e.onField = 0;
        if (state == 1) e.inWave = e.onField = 0;
    }
}

struct EnemyAnswers {
    std::vector<int> at, indexAt, inLane;
    bool operator==(const EnemyAnswers&) const = default;
};

EnemyAnswers askEveryCell() {
    EnemyAnswers a;
    for (int row = -2; row <= 22; ++row) {
        a.inLane.push_back(enemyInLane(row));
        for (int col = -2; col <= 42; ++col) {
            a.at.push_back(enemyAt(row, col));
            a.indexAt.push_back(enemyIndexAt(row, col));
        }
    }
    return a;
}

TEST(LookupModel, EnemyIndexAnswersAsTheScanOfAllSlots) {
    std::mt19937 pick(1);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        randomCrowd(pick, round % 3 == 0 ? 5 : 400);
        const EnemyAnswers plain = askEveryCell();
        const EnemiesStandStill standStill;
        ASSERT_EQ(askEveryCell(), plain);
    }
}

void randomTowers(std::mt19937& pick, int count) {
    for (int n = 0; n < count; ++n) {
        const auto [row, col] = somewhere(pick);
        Tower& t = test::putTower(static_cast<int>(pick() % kTowerSlots), kArrowTower, row, col);
        t.hp = 1 + static_cast<int>(pick() % 12);
        if (pick() % 5 == 0) t.alive = 0;
    }
}

// Strikes at random cells, asking between strikes whether a tower stands there.
std::vector<int> strikeAndAsk(unsigned seed, GameState& record) {
    game = record;
    std::mt19937 pick(seed);
    std::vector<int> answers;
    for (int n = 0; n < 300; ++n) {
        const auto [row, col] = somewhere(pick);
        answers.push_back(towerAt(row, col));
        hitTowersAt(row, col, static_cast<int>(pick() % 9) - 2);  // a negative strike heals
    }
    for (const Tower& t : game.towers) {
        answers.push_back(t.hp);
        answers.push_back(t.alive);
    }
    return answers;
}

TEST(LookupModel, TowerIndexAnswersAndStrikesAsTheScanAsTowersFall) {
    std::mt19937 pick(2);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test::resetWorld();
        randomTowers(pick, 150);
        GameState start = game;
        const unsigned seed = pick();
        const std::vector<int> plain = strikeAndAsk(seed, start);
        const TowersStandStill standStill;
        ASSERT_EQ(strikeAndAsk(seed, start), plain);
    }
}

// Moving and drawing every shot slot in order, flags only, as they were
// before a tower kept its set of shots in flight.
void plainMoveShots(Tower& tower) {
    for (Shot& shot : tower.shots) {
        if (!shot.active) continue;
        const int target = enemyIndexAt(tower.row, shot.col);
        if (target >= 0) {
            Enemy& e = game.enemies[target];
            e.hp -= tower.power;
            if (tower.name == "Slow Gun") e.frozen = 1;
            const int code = tower.name == "Slow Gun"       ? 8
                             : tower.name == "Magic Wizard" ? 5
                             : tower.name == "Catapult"     ? 2
                             : tower.name == "Cannon Tower" ? 1
                             : tower.name == "Arrow Tower"  ? 9
                                                            : 0;
            if (code != 0) game.effectGrid[shot.row][shot.col] = code;
            shot.active = 0;
        } else if (++shot.col >= 40) {
            shot.active = 0;
        }
    }
}

void plainDrawShots(const Tower& tower) {
    for (const Shot& shot : tower.shots)
        if (shot.active) platform::putCell(tower.row, shot.col, platform::cell(tower.shotGlyph));
}

std::vector<std::string> outcome() {
    std::vector<std::string> o;
    for (int r = 0; r < platform::kScreenRows; ++r) o.push_back(platform::headless::rowText(r));
    for (const Enemy& e : game.enemies) o.push_back(std::to_string(e.hp) + "/" + std::to_string(e.frozen));
    for (const auto& row : game.effectGrid)
        for (int code : row) o.push_back(std::to_string(code));
    for (const Tower& t : game.towers)
        for (const Shot& s : t.shots) o.push_back(std::to_string(s.col) + "/" + std::to_string(s.active));
    return o;
}

TEST(LookupModel, ShotsInFlightMoveHitAndDrawAsEverySlotScannedInOrder) {
    std::mt19937 pick(3);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        randomCrowd(pick, 300);
        for (int slot = 0; slot < 60; ++slot) {
            const UnitType type = kArrowTower + static_cast<int>(pick() % (kUnitTypes - kArrowTower));
            const int row = 1 + 2 * static_cast<int>(pick() % 10), col = 3 + static_cast<int>(pick() % 30);
            Tower& t = test::putTower(slot, type, row, col);
            // Shots that share a cell, one about to leave the field, and the last slot of the pool.
            for (int i : {0, 1, 2, 63, 64, 127, 128, 199})
                if (pick() % 2) test::putShot(t, i, t.row, t.col + 1 + static_cast<int>(pick() % (40 - t.col - 1)));
            if (pick() % 4 == 0) test::putShot(t, 5, t.row, 39);
        }
        const GameState start = game;

        for (Tower& t : game.towers) plainMoveShots(t);
        for (const Tower& t : game.towers) plainDrawShots(t);
        const std::vector<std::string> plain = outcome();

        platform::headless::reset();
        game = start;
        {
            const EnemiesStandStill standStill;
            for (Tower& t : game.towers) moveShots(t);
        }
        for (const Tower& t : game.towers) drawShots(t);
        ASSERT_EQ(outcome(), plain);
    }
}

}  // namespace
