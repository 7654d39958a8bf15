// Start-up and the main loop: the set-up calls, the keys of selection mode,
// quitting, and the countdown on the status panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal.h"
#include "platform/key_codes.h"
#include "run/run_loop.h"
#include "test_support.h"

namespace {

namespace key = platform::key;

using platform::headless::pushKey;

// The call log is compared whole, so an added, missing or reordered set-up call fails as surely as
// a wrong argument.
TEST(StartUp, OpensTheScreenInOrderAndSetsUpANewGame) {
    test::startGame();
    const std::vector<std::string> expected = {
        "initscr",  "nodelay 1", "keypad 1", "noecho", "nonl", "curs_set 0", "start_color",
        // pairs 1..6: white, red, blue, green, yellow, cyan, all on black
        "init_pair 1 7 0", "init_pair 2 1 0", "init_pair 3 4 0", "init_pair 4 2 0", "init_pair 5 3 0",
        "init_pair 6 6 0"};
    EXPECT_EQ(platform::headless::callLog(), expected);

    EXPECT_EQ(game.gold, 700);
    EXPECT_EQ(game.wood, 700);
    EXPECT_EQ(game.lives, 30);
    EXPECT_EQ(game.delayMs, 70);
    EXPECT_EQ(game.rosterSize, 40);
    EXPECT_EQ(game.maxActive, 20);
    EXPECT_EQ(game.waveCountdown, 300);
    EXPECT_EQ(game.wave, 1);
    EXPECT_EQ(game.hpBonus, 0);
    EXPECT_EQ(game.cursorRow, 2);
    EXPECT_EQ(game.cursorCol, 2);
    EXPECT_EQ(game.selectedType, 0);
    EXPECT_EQ(game.waveStarted, 0);
    EXPECT_EQ(game.towerSlot, 190);  // the last starting tower went there
    // The ten starting towers hold the top slots, counted downwards from the first lane: slot 199
    // gives row 1 + 2 * 0 = 1 and slot 190 gives row 1 + 2 * 9 = 19. The slots below them are free
    // but already carry the power and reload time checked here.
    for (int slot = 0; slot < kTowerSlots; ++slot) {
        const Tower& t = game.towers[slot];
        if (slot < 190) {
            EXPECT_EQ(t.alive, 0) << slot;
            EXPECT_EQ(t.power, 1) << slot;
            EXPECT_EQ(t.reloadTicks, 3) << slot;
        } else {
            EXPECT_EQ(t.alive, 1) << slot;
            EXPECT_EQ(t.name, "Arrow Tower") << slot;
            EXPECT_EQ(t.row, 1 + 2 * (199 - slot)) << slot;
            EXPECT_EQ(t.col, 11) << slot;
            EXPECT_EQ(t.hp, 20) << slot;
        }
    }
    // Slots 0 to 39 match the roster size of 40; slot 40 is the first one past it and must stay
    // out of the wave.
    for (int slot = 0; slot < 40; ++slot) EXPECT_EQ(game.enemies[slot].inWave, 1) << slot;
    EXPECT_EQ(game.enemies[40].inWave, 0);
}

// Code 2 steps left and code 6 steps right through types 0 to 8. At 0 and at 8 the step outwards
// leaves the selection as it is, with no wrap to the other end.
TEST(SelectionKeys, SelectionStopsAtBothEndsOfTheBar) {
    struct Case {
        int from, key, to;
    };
    for (Case c : {Case{0, 2, 0}, Case{1, 2, 0}, Case{0, 6, 1}, Case{7, 6, 8}, Case{8, 6, 8}, Case{8, 2, 7}}) {
        test::startGame();
        game.selectedType = c.from;
        pushKey(c.key);
        test::tick();
        EXPECT_EQ(game.selectedType, c.to) << "from " << c.from << " key " << c.key;
        // The same tick's picture brackets the new selection.
        EXPECT_EQ(test::screenText(22, 2 + 4 * c.to, 3), "[" + game.unitSymbols[c.to] + "]");
        // Padding to the twelve columns read makes the blanks after a short name part of the
        // check, so letters left over from a longer name would fail it.
        EXPECT_EQ(test::screenText(21, 40, 12), (game.unitNames[c.to] + "            ").substr(0, 12));
    }
}

// Code 10 takes 5 ms off the delay and code 11 adds 5. The cases one step inside a limit, 5 and
// 4995, show that the limits themselves can be reached.
TEST(SelectionKeys, SpeedStopsAtZeroAndFiveThousand) {
    struct Case {
        int from, key, to;
    };
    for (Case c : {Case{70, 10, 65}, Case{5, 10, 0}, Case{0, 10, 0}, Case{70, 11, 75}, Case{4995, 11, 5000},
                   Case{5000, 11, 5000}}) {
        test::startGame();
        game.delayMs = c.from;
        pushKey(c.key);
        test::tick();
        EXPECT_EQ(game.delayMs, c.to) << "from " << c.from << " key " << c.key;
        // The tick that takes the key already sleeps for the new delay, so the key must be handled
        // before the sleep.
        EXPECT_EQ(platform::headless::lastSleepMs(), c.to);
        EXPECT_EQ(test::screenText(7, 42, 12), ("Speed: " + std::to_string(c.to) + "     ").substr(0, 12));
    }
}

TEST(SelectionKeys, NoKeyAndKeyZeroChangeNothing) {
    // ERR (-1) and key 0 (cursor up, in placement) are different values, and
    // neither means anything in selection mode.
    for (bool pressZero : {false, true}) {
        test::startGame();
        game.selectedType = 4;
        if (pressZero) pushKey(key::Up);
        test::tick();
        EXPECT_EQ(game.selectedType, 4);
        EXPECT_EQ(game.delayMs, 70);
        EXPECT_EQ(game.cursorRow, 2);
        EXPECT_EQ(game.gold, 700);
        EXPECT_EQ(game.quitRequested, 0);
    }
}

// The delay is still 70 after the second tick because the third key is still waiting; selection
// mode must not drop the keys behind the one it reads.
TEST(SelectionKeys, PiledUpKeysAreTakenOnePerTickInOrder) {
    test::startGame();
    pushKey(key::Right);
    pushKey(key::Right);
    pushKey(key::Slower);
    test::tick();
    EXPECT_EQ(game.selectedType, 1);
    test::tick();
    EXPECT_EQ(game.selectedType, 2);
    EXPECT_EQ(game.delayMs, 70);
    test::tick();
    EXPECT_EQ(game.delayMs, 75);
}

TEST(Quit, KeyEightEndsTheRunOnlyAfterTheTickHasRunToItsEnd) {
    // The world is only reset here, since run::play sets up the new game itself. The key is pushed
    // before that call, so start-up must leave waiting keys alone.
    test::resetWorld();
    int frames = 0;
    platform::headless::setFrameHook([&] { ++frames; });
    pushKey(key::Quit);
    run::Settings settings;
    settings.seed = 1;
    const run::Outcome outcome = run::play(settings);
    EXPECT_EQ(outcome.ended, run::Outcome::Ended::Quit);
    EXPECT_EQ(outcome.ticks, 1);
    EXPECT_EQ(game.quitRequested, 1);
    EXPECT_EQ(platform::headless::readClock(), 1);  // one tick, one read
    EXPECT_EQ(frames, 1);                           // its picture was shown
    EXPECT_EQ(platform::headless::lastSleepMs(), 70);
    EXPECT_EQ(game.waveCountdown, 299);             // its wave step ran
    EXPECT_EQ(game.towers[199].reloadCounter, 1);   // and its towers acted
    // The screen stays open: the program closes it once it has done its own.
    EXPECT_NE(platform::headless::callLog().back(), "endwin");
}

// A tick shows the value it began with and then takes one off, so the 301 ticks that show 300 down
// to 0 leave the counter at -1.
TEST(Countdown, ShowsEveryValueFrom300To0ThenTheLabelAloneThenWaveStarted) {
    test::startGame();
    for (int shown = 300; shown >= 0; --shown) {
        test::tick();
        // The trailing blanks matter where the number gets shorter: after 100 comes 99, and the
        // old last digit must be gone.
        ASSERT_EQ(test::screenText(3, 42, 16), ("Next Wave : " + std::to_string(shown) + "    ").substr(0, 16));
    }
    EXPECT_EQ(game.waveCountdown, -1);
    EXPECT_EQ(game.waveStarted, 0);
    // This tick begins at -1 with the wave not yet started, so it shows the label without a number
    // and raises the flag; the text for a started wave follows one tick later.
    test::tick();
    EXPECT_EQ(test::screenText(3, 41, 18), "#Next Wave :     #");
    EXPECT_EQ(game.waveStarted, 1);
    test::tick();
    EXPECT_EQ(test::screenText(3, 41, 18), "#Wave Started!   #");
}

}  // namespace
