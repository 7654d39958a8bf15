#include "ui/panels.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "platform/terminal.h"
#include "record/state.h"
#include "ui/colours.h"

namespace {

void drawLine(const Panel& panel, int line, int column, std::string_view text) {
    platform::putText(panel.top + line + 1, panel.left + column + 1, text);
}

}  // namespace

void drawPanel(const Panel& panel) {
    const platform::Cell border = platform::cell('#', platform::colourPair(kPairGreen));
    const platform::Cell inside = platform::cell(' ', platform::colourPair(kPairGreen));
    // A row at a time, only the part of it that is on the screen.
    const long firstCol = std::max(0L, -long{panel.left});
    const long endCol = std::min(long{panel.width}, long{platform::kScreenCols} - panel.left);
    if (firstCol >= endCol) return;
    std::array<platform::Cell, platform::kScreenCols> cells;
    const std::span<platform::Cell> row = std::span(cells).first(static_cast<std::size_t>(endCol - firstCol));
    const long firstRow = std::max(long{panel.top}, 0L);
    const long endRow = std::min(long{panel.top} + panel.height, long{platform::kScreenRows});
    for (long r = firstRow; r < endRow; ++r) {
        for (long c = firstCol; c < endCol; ++c) {
            const bool interior =
                r > panel.top && r < long{panel.top} + panel.height - 1 && c > 0 && c < panel.width - 1;
            row[static_cast<std::size_t>(c - firstCol)] = interior ? inside : border;
        }
        platform::putCells(static_cast<int>(r), static_cast<int>(panel.left + firstCol), row);
    }
}

void printPanelLine(const Panel& panel, int line, int column, std::string_view text, int value) {
    if (value == kNoValue) {
        drawLine(panel, line, column, text);
        return;
    }
    std::string withValue(text);
    withValue += ' ';
    withValue += std::to_string(value);
    drawLine(panel, line, column, withValue);
}

void drawStatusPanel() {
    game.statsPanel = Panel{41, 1, 8, 18};
    const Panel& p = game.statsPanel;
    drawPanel(p);
    printPanelLine(p, 0, 0, "Wave :", game.wave);
    if (game.waveStarted == 1)
        printPanelLine(p, 1, 0, "Wave Started!", kNoValue);
    else
        printPanelLine(p, 1, 0, "Next Wave :", game.waveCountdown);  // -1 shows the label alone
    printPanelLine(p, 2, 0, "Lives :", game.lives);
    printPanelLine(p, 3, 0, "Gold :", game.gold);
    printPanelLine(p, 4, 0, "Wood :", game.wood);
    printPanelLine(p, 5, 0, "Speed:", game.delayMs);
}

void drawBuildBar() {
    for (int i = 0; i < kUnitTypes; ++i) {
        Panel& slot = game.buildBar[i];
        slot = Panel{2 + 4 * i, 21, 3, 3};
        drawPanel(slot);
        if (i == game.selectedType) {
            // The brackets stand over the slot's left and right border cells.
            printPanelLine(slot, 0, -1, "[" + game.unitSymbols[i] + "]", kNoValue);
            drawUnitInfo(i);
        } else {
            printPanelLine(slot, 0, 0, game.unitSymbols[i], kNoValue);
        }
    }
}

void drawUnitInfo(UnitType type) {
    platform::putText(21, 40, game.unitNames[type]);
    platform::putText(22, 40, game.unitDescriptions[type]);
    std::string costs = "Costs " + std::to_string(kUnitStats[type].goldCost) + " Gold, " +
                        std::to_string(kUnitStats[type].woodCost) + " Wood";
    platform::putText(23, 40, costs);
}

void drawMessagePanel(int width) {
    game.messagePanel = Panel{15, 7, 5, width};
    drawPanel(game.messagePanel);
}
