/*
 * Draws each layer of the battlefield as screen cells, reading enemies, towers and the cursor
 * straight from the game record. The terrain comes from a constant map, so its cells are worked
 * out on the first call and reused after that. Layers share the same screen cells, so the order in
 * which the functions are called decides which layer shows. Drawing the towers also changes the
 * record, through the death check.
 */
#include "ui/battlefield_view.h"

#include <array>
#include <span>
#include <vector>

#include "platform/terminal.h"
#include "state/state.h"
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

// The terrain's cells, worked out once: every run of drawn cells of a row
// (the NULs of the template are not drawn), written with one call each.
struct TerrainRun {
    int row;
    int col;
    int length;
};
struct TerrainPicture {
    std::array<std::array<platform::Cell, kMapCols>, kMapRows> cells;
    std::vector<TerrainRun> runs;
};

const TerrainPicture& terrainPicture() {
    static const TerrainPicture picture = [] {
        TerrainPicture p{};
        for (int row = 0; row < kMapRows; ++row) {
            for (int col = 0; col < kMapCols; ++col) {
                const char ch = TerrainMap[row][col];
                if (ch == '\0') continue;
                p.cells[row][col] = terrainCell(ch);
                // When the cell to the left is drawn too, its run is the last in the list, so
                // back() exists and grows by one. A row of 40 characters becomes the single run
                // {row, 0, 40}; the all-NUL last row adds none.
                if (col > 0 && TerrainMap[row][col - 1] != '\0')
                    ++p.runs.back().length;
                else
                    p.runs.push_back({row, col, 1});
            }
        }
        return p;
    }();
    return picture;
}

}  // namespace

void drawTerrain() {
    const TerrainPicture& picture = terrainPicture();
    for (const TerrainRun& run : picture.runs)
        platform::putCells(run.row, run.col, std::span(picture.cells[run.row]).subspan(run.col, run.length));
    platform::putText(24, 0, "    Cursors to pick a unit. < > B to build");
}

void drawEnemies() {
    for (int i = 0; i < game.rosterSize; ++i) {
        const Enemy& e = game.enemies[i];
        // Skips roster slots still waiting for release as well as enemies dead or through.
        if (!e.inWave || !e.onField) continue;
        int pair = e.frozen ? kPairCyan : kPairGreen;
        platform::putCell(e.row, e.col, cell(e.glyph, colourPair(pair) | platform::kBold));
    }
}

void drawTowers() {
    for (Tower& t : game.towers) {
        // Comes before the alive test, so a tower whose hp has reached 0 is not drawn, nor are its
        // shots.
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
