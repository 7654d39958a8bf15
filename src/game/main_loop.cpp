/*
 * Prepares the terminal and the random generator, then plays the game one tick at a time on the
 * shared game record. A tick takes one key, which may open a purchase that runs its own loop
 * before the tick goes on. The wave step and the towers come after the picture, so what they
 * change shows in the next tick.
 */
#include "game/main_loop.h"

#include <algorithm>

#include "enemies/effects.h"
#include "enemies/movement.h"
#include "enemies/waves.h"
#include "game/defeat.h"
#include "game/new_game.h"
#include "game/purchase.h"
#include "platform/key_codes.h"
#include "platform/terminal.h"
#include "state/random.h"
#include "state/state.h"
#include "ui/colours.h"
#include "ui/picture.h"
#include "units/towers.h"

void startUp(unsigned seed) {
    platform::initScreen();
    platform::setNoDelay(true);
    platform::setKeypad(true);
    platform::noEcho();
    platform::noNewlineTranslation();
    platform::setCursorVisibility(0);
    // Seeding has to come before startNewGame, whose roster draws random numbers.
    seedRandom(seed);
    platform::startColour();
    initColourPairs();
    startNewGame(70);
}

void handleSelectionKey(int key) {
    switch (key) {
        case platform::key::Quit:
            game.quitRequested = 1;  // the rest of this tick still runs
            break;
        case platform::key::Left:
            if (game.selectedType > 0) --game.selectedType;
            break;
        case platform::key::Right:
            if (game.selectedType < kUnitTypes - 1) ++game.selectedType;
            break;
        case platform::key::Build:
            if (tryPurchase(kUnitStats[game.selectedType].goldCost, kUnitStats[game.selectedType].woodCost))
                runPlacement();
            break;
        case platform::key::Faster:
            game.delayMs = std::max(game.delayMs - kDelayStepMs, kFastestDelayMs);
            break;
        case platform::key::Slower:
            game.delayMs = std::min(game.delayMs + kDelayStepMs, kSlowestDelayMs);
            break;
        default:
            break;
    }
}

namespace {

// Counts down to the wave; once the countdown has run out, the wave runs.
void waveStep() {
    // Zero still counts down: from 300 the value reaches -1 after 301 ticks, and the next one runs
    // the wave.
    if (game.waveCountdown >= 0) {
        --game.waveCountdown;
        return;
    }
    game.waveStarted = 1;
    // Removing the killed first keeps them from moving and frees their places under maxActive for
    // releaseEnemies in the same tick.
    removeKilled();
    releaseEnemies();
    moveEnemies();
    handleBreaches();
}

}  // namespace

TickResult runTick() {
    TickResult result;
    handleSelectionKey(platform::readKey());
    result.lostGameWaves = checkDefeat();
    drawPicture();
    updateEffects();
    checkWaveCleared();
    platform::refreshScreen();
    platform::sleepMs(game.delayMs);
    waveStep();
    towersAct();
    return result;
}
