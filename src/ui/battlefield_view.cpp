#include "ui/battlefield_view.h"

#include "platform/terminal.h"
#include "record/state.h"
#include "ui/colours.h"
#include "units/battlefield.h"
#include "units/towers.h"

using platform::cell;
using platform::colourPair;

namespace {

platform::Cell terrainCell(char ch) {
    switch (ch) {
        case '#': return cell('#', colourPair(kPairYellow));
        case '*':
        case '-':
        case '|': return cell(ch, colourPair(kPairGreen));
        case '.': return cell(' ', colourPair(kPairRed));  // lane cells are empty black cells
        default: return cell(ch, colourPair(kPairWhite));
    }
}

}  // namespace

void drawTerrain() {
    for (int row = 0; row < kMapRows; ++row) {
        for (int col = 0; col < kMapCols; ++col) {
            char ch = TerrainMap[row][col];
            if (ch != '\0') platform::putCell(row, col, terrainCell(ch));
        }
    }
    platform::putText(24, 0, "    Cursors to pick a unit. < > B to build");
}

void drawEnemies() {
    for (int i = 0; i < game.rosterSize; ++i) {
        const Enemy& e = game.enemies[i];
        if (!e.inWave || !e.onField) continue;
        int pair = e.frozen ? kPairCyan : kPairGreen;
        platform::putCell(e.row, e.col, cell(e.glyph, colourPair(pair) | platform::kBold));
    }
}

void drawTowers() {
    for (Tower& t : game.towers) {
        towerDeathCheck(t);
        if (!t.alive) continue;
        drawTower(t);
        drawShots(t);
    }
}

void drawTower(const Tower& tower) { platform::putCell(tower.row, tower.col, cell(tower.symbol)); }

void drawShots(const Tower& tower) {
    // Always on the tower's own row.
    const platform::Cell glyph = cell(tower.shotGlyph);
    forEachFlyingShot(tower,
                      [&tower, glyph](int index) { platform::putCell(tower.row, tower.shots[index].col, glyph); });
}

void drawCursor() {
    platform::putCell(game.cursorRow, game.cursorCol, cell('X', colourPair(kPairBlue) | platform::kBold));
}
