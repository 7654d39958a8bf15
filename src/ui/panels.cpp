#include "ui/panels.h"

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
    for (int r = panel.top; r < panel.top + panel.height; ++r) {
        for (int c = panel.left; c < panel.left + panel.width; ++c) {
            bool interior = r > panel.top && r < panel.top + panel.height - 1 && c > panel.left &&
                            c < panel.left + panel.width - 1;
            platform::putCell(r, c, interior ? inside : border);
        }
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
