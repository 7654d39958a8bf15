// Losing the last life: the new game started in place, the message with the
// wave reached, the wait for a key, and when in the tick it all happens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "enemies/waves.h"
#include "game/defeat.h"
#include "platform/headless/headless.h"
#include "state/random.h"
#include "platform/key_codes.h"
#include "test_support.h"

namespace {

namespace key = platform::key;

using platform::headless::pushKey;

// The value returned carries the wave as it stood before the restart set it back to 1, so a caller
// can still report it; with lives left it is empty, and wave and lives stay as they were.
TEST(Defeat, OnlyLivesAtZeroOrBelowEndTheGame) {
    struct Case {
        int lives;
        bool lost;
    };
    for (Case c : {Case{1, false}, Case{0, true}, Case{-2, true}}) {
        SCOPED_TRACE("lives " + std::to_string(c.lives));
        test::startGame();
        game.wave = 4;
        game.lives = c.lives;
        // Two keys are queued so that the count left shows what the wait took: one remains after a
        // defeat, both when checkDefeat returns without waiting.
        pushKey(key::Right);
        pushKey(key::Slower);
        EXPECT_EQ(checkDefeat(), c.lost ? std::optional<int>(4) : std::nullopt) << "the waves the lost game lasted";
        EXPECT_EQ(game.wave, c.lost ? 1 : 4);
        EXPECT_EQ(game.lives, c.lost ? 30 : c.lives);
        EXPECT_EQ(platform::headless::waitingKeys(), c.lost ? 1 : 2) << "the wait takes exactly one key";
        EXPECT_TRUE(platform::headless::noDelay());
    }
}

// The record is first filled with values a new game does not have, so a field the restart forgets
// shows up in the checks after it.
TEST(Restart, NewGameReplacesTheLostOneInPlace) {
    test::startGame(12);
    // A game well under way.
    game.gold = 3;
    game.wood = 9;
    game.lives = 0;
    game.delayMs = 300;
    game.wave = 20;
    game.hpBonus = 38;
    game.maxActive = 115;
    game.waveCountdown = -1;
    game.waveStarted = 1;
    game.selectedType = 6;
    game.cursorRow = 13;
    game.cursorCol = 30;
    game.effectGrid[7][20] = 5;
    Tower& wizard = test::putTower(0, kMagicWizard, 3, 20);
    test::putShot(wizard, 4, 3, 30);
    // Slot 199 belongs to the ten starting towers, so the restart has to stand it up again as well
    // as clear the wizard in slot 0.
    game.towers[199].alive = 0;
    // Slot 5 lies inside the new roster of 40, slots 300 and 999 outside it, so both overwriting
    // and emptying are tested.
    for (int slot : {5, 300, 999}) test::putEnemy(slot, 9, 25).frozen = 1;
    game.rosterSize = 420;

    pushKey(key::Down);
    // Seeding comes right before the call, so that the roster drawn inside it can be rebuilt from
    // the same seed further down.
    seedRandom(77);
    checkDefeat();

    EXPECT_EQ(game.gold, 700);
    EXPECT_EQ(game.wood, 700);
    EXPECT_EQ(game.lives, 30);
    EXPECT_EQ(game.delayMs, 50);
    EXPECT_EQ(game.rosterSize, 40);
    EXPECT_EQ(game.maxActive, 20);
    EXPECT_EQ(game.waveCountdown, 300);
    EXPECT_EQ(game.wave, 1);
    EXPECT_EQ(game.hpBonus, 0);
    EXPECT_EQ(game.waveStarted, 0);
    EXPECT_EQ(game.selectedType, 6) << "the selection is kept";
    EXPECT_EQ(game.cursorRow, 2);
    EXPECT_EQ(game.cursorCol, 2);
    EXPECT_EQ(game.towerSlot, 190);
    for (const auto& row : game.effectGrid)
        for (int code : row) ASSERT_EQ(code, 0);

    for (int slot = 0; slot < kTowerSlots; ++slot) {
        const Tower& t = game.towers[slot];
        for (const Shot& shot : t.shots) ASSERT_EQ(shot.active, 0) << "slot " << slot;
        if (slot >= 190) {
            EXPECT_EQ(t.alive, 1) << slot;
            EXPECT_EQ(t.name, "Arrow Tower") << slot;
            // Slot 199 stands in row 1 and the rows go up by two as the slots go down: slot 190
            // gets 1 + 2 * 9 = 19.
            EXPECT_EQ(t.row, 1 + 2 * (199 - slot)) << slot;
            EXPECT_EQ(t.col, 11) << slot;
            EXPECT_EQ(t.hp, 20) << slot;
            EXPECT_EQ(t.power, 1) << slot;
            EXPECT_EQ(t.reloadTicks, 8) << slot;
            EXPECT_EQ(t.reloadCounter, 0) << slot;
        } else {
            EXPECT_EQ(t.alive, 0) << slot;
            EXPECT_EQ(t.power, 1) << slot;
            EXPECT_EQ(t.reloadTicks, 3) << slot;
            EXPECT_EQ(t.reloadCounter, 0) << slot;
        }
    }

    // The enemy table is emptied: nothing of the lost game lingers unseen
    // but still fired at; only the new roster waits.
    for (int i = 0; i < kEnemySlots; ++i) {
        ASSERT_EQ(game.enemies[i].inWave, i < 40 ? 1 : 0) << i;
        ASSERT_EQ(game.enemies[i].onField, 0) << i;
    }
    // The roster is the first wave's, drawn by the generator running on.
    std::array<Enemy, 40> roster;
    // The roster is copied out first because resetWorld and buildRoster overwrite the same table.
    std::copy_n(game.enemies.begin(), 40, roster.begin());
    test::resetWorld();
    game.wave = 1;
    game.rosterSize = 40;
    // The same seed must give the same enemies; a draw the restart made before its roster would
    // shift these values.
    seedRandom(77);
    buildRoster();
    for (int i = 0; i < 40; ++i) {
        const Enemy& want = game.enemies[i];
        EXPECT_EQ(roster[i].glyph, want.glyph) << i;
        EXPECT_EQ(roster[i].attack, want.attack) << i;
        EXPECT_EQ(roster[i].hp, want.hp) << i;
        EXPECT_EQ(roster[i].row, want.row) << i;
        EXPECT_EQ(roster[i].pace, want.pace) << i;
        EXPECT_EQ(roster[i].frozen, 0) << i;
    }
}

TEST(Defeat, MessageNamesTheWaveReachedWithWavesOneBlankAfterTheNumber) {
    struct Case {
        int wave;
        std::string line;
        int wavesCol;
    };
    // The number starts at column 38, which is 17 plus the 21 characters before it. With wave 12
    // it fills 38 and 39, column 40 is blank and the word starts at 41.
    const Case cases[] = {
        {7, "You Lost! You Lasted 7 waves.", 40},
        {12, "You Lost! You Lasted 12 waves.", 41},
        {123, "You Lost! You Lasted 123 waves.", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wave " + std::to_string(c.wave));
        test::startGame();
        game.wave = c.wave;
        game.lives = 0;
        pushKey(key::Down);
        checkDefeat();  // the box stays on the screen until the next picture

        EXPECT_EQ(test::screenText(9, 17, static_cast<int>(c.line.size())), c.line);
        EXPECT_EQ(test::screenText(9, c.wavesCol, 6), "waves.");
        // Both texts in the default colour; the blank between them is the box's.
        const std::string colours = platform::headless::rowAttributes(9);
        // The first text runs from column 17 to the number's last digit at wavesCol - 2: for wave
        // 7 that is 22 cells, columns 17 to 38.
        EXPECT_EQ(colours.substr(17, c.wavesCol - 18), std::string(c.wavesCol - 18, '0'));
        EXPECT_EQ(colours.substr(c.wavesCol - 1, 7), "4000000");
        // The green box over rows 7..11 and columns 15..47.
        const std::string border(33, '#');
        EXPECT_EQ(test::screenText(7, 15, 33), border);
        EXPECT_EQ(test::screenText(8, 15, 33), "#" + std::string(31, ' ') + "#");
        EXPECT_EQ(test::screenText(10, 15, 33), "#" + std::string(31, ' ') + "#");
        EXPECT_EQ(test::screenText(11, 15, 33), border);
        EXPECT_EQ(test::screenText(9, 15, 2), "# ");
        // Row 9 is left out because it mixes the box's colour with the text's.
        for (int row : {7, 8, 10, 11})
            EXPECT_EQ(platform::headless::rowAttributes(row).substr(15, 33), std::string(33, '4')) << row;
    }
}

TEST(Defeat, LastLifeLostInTheWaveStepIsNoticedAfterTheNextTicksKey) {
    test::startGame(9);
    game.wave = 3;
    game.lives = 1;
    game.waveCountdown = -1;
    Enemy& runner = test::putEnemy(0, 1, 0);
    runner.progress = runner.pace;  // steps off the field

    test::tick();
    EXPECT_EQ(game.lives, 0);
    EXPECT_EQ(game.wave, 3) << "the defeat waits for the next tick";

    std::string message;
    platform::headless::setFrameHook([&] {
        // noDelay turned off marks the wait for a key, so the hook keeps the text from that moment
        // and not from an ordinary frame.
        if (!platform::headless::noDelay()) message = test::screenText(9, 17, 29);
    });
    test::keysOnePerRead({key::Slower, key::Right});  // the tick's key, then the key that ends the wait
    test::tick();

    EXPECT_EQ(message, "You Lost! You Lasted 3 waves.");
    // Slower changes the delay and the restart then sets 50 again; had the key been handled after
    // the restart, the value would not be 50.
    EXPECT_EQ(game.delayMs, 50) << "the tick's key came before the restart";
    EXPECT_EQ(game.selectedType, 0) << "the key that ended the wait was not acted on";
    EXPECT_EQ(game.lives, 30);
    EXPECT_EQ(game.wave, 1);
    // The restart sets 300 and the rest of the same tick takes one off.
    EXPECT_EQ(game.waveCountdown, 299) << "the new game counts down in the same tick";
    // One key read in the first tick and two in the second: the tick's own and the one that waits.
    EXPECT_EQ(platform::headless::readClock(), 3);
}

TEST(Defeat, UnitBoughtInTheTickOfTheDefeatIsRemovedByTheRestart) {
    test::startGame(9);
    game.lives = 0;  // lost in the last tick's wave step
    game.selectedType = kCannonTower;
    game.cursorRow = 3;
    game.cursorCol = 20;
    test::keysOnePerRead({key::Build, key::Build, key::Down});  // buy, place, end the message
    test::tick();

    EXPECT_EQ(platform::headless::readClock(), 3);
    // 189 is the slot just below the starting towers, where the unit would still stand if the
    // restart did not clear it.
    EXPECT_EQ(game.towers[189].alive, 0);
    int standing = 0;
    for (const Tower& t : game.towers) standing += t.alive;
    EXPECT_EQ(standing, 10);
    // The price was paid before the restart, so full stocks show that they were set anew.
    EXPECT_EQ(game.gold, 700);
    EXPECT_EQ(game.wood, 700);
}

}  // namespace
