/*
 * Takes the payment for a unit, then lets the player place it or call it off. tryPurchase checks
 * and deducts the costs; runPlacement reads keys, hands each to actOnPlacementKey and redraws
 * until that returns PassEnd::Last. Both work on the shared game state, so game.selectedType must
 * stay the paid unit until it is built or refunded.
 */
#include "game/purchase.h"

#include "enemies/movement.h"
#include "platform/key_codes.h"
#include "platform/terminal.h"
#include "state/state.h"
#include "ui/battlefield_view.h"
#include "ui/panels.h"
#include "ui/picture.h"
#include "units/battlefield.h"
#include "units/towers.h"

namespace {

// A unit goes only on a lane cell that no standing tower holds, and only
// while a tower slot is free: a standing tower is never replaced.
bool canPlaceAt(int row, int col) {
    return TerrainMap[row][col] == '.' && !towerAt(row, col) && !allTowerSlotsTaken();
}

void drawPlacementPicture() {
    // One key is acted on per pass; others queued meanwhile are dropped, so a held key doesn't
    // leave the cursor running on after release.
    platform::flushInput();
    drawPicture();
    drawCursor();
    platform::refreshScreen();
    platform::sleepMs(game.delayMs);
}

}  // namespace

bool canPlaceAtCursor() { return canPlaceAt(game.cursorRow, game.cursorCol); }

PassEnd actOnPlacementKey(int key) {
    switch (key) {
        case platform::key::Left:
            if (game.cursorCol > 0) --game.cursorCol;
            return PassEnd::GoOn;
        case platform::key::Right:
            if (game.cursorCol < 39) ++game.cursorCol;
            return PassEnd::GoOn;
        case platform::key::Down:
            if (game.cursorRow < 20) ++game.cursorRow;
            return PassEnd::GoOn;
        case platform::key::Up:
            if (game.cursorRow > 0) --game.cursorRow;
            return PassEnd::GoOn;
        case platform::key::Quit:
        case platform::key::Cancel:
            refundSelected();
            return PassEnd::Last;
        case platform::key::Build:
            // A refused cell neither refunds nor ends placement: the player can move on and try
            // again.
            if (!canPlaceAt(game.cursorRow, game.cursorCol)) return PassEnd::GoOn;
            chooseTowerSlot();
            occupyTowerSlot(game.towers[game.towerSlot], game.cursorRow, game.cursorCol,
                            kUnitStats[game.selectedType].symbol);
            createTower(game.selectedType);
            return PassEnd::Last;
        default:
            return PassEnd::GoOn;
    }
}

bool tryPurchase(int goldCost, int woodCost) {
    // Both stocks must suffice before either is touched: with 50 gold and 10 wood, a price of 40
    // and 20 takes nothing.
    if (game.gold >= goldCost && game.wood >= woodCost) {
        game.gold -= goldCost;
        game.wood -= woodCost;
        return true;
    }
    drawMessagePanel(25);
    printPanelLine(game.messagePanel, 1, 1, "Not Enough Resources!", kNoValue);
    platform::waitForKey();
    return false;
}

void runPlacement() {
    PassEnd end;
    do {
        end = actOnPlacementKey(platform::readKey());
        drawPlacementPicture();  // the last pass draws too
    } while (end == PassEnd::GoOn);
}

// Pays back the catalogue's costs, not a remembered payment, so tryPurchase must have been given
// the same ones.
void refundSelected() {
    game.gold += kUnitStats[game.selectedType].goldCost;
    game.wood += kUnitStats[game.selectedType].woodCost;
}
