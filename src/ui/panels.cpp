/*
 * Draws bordered boxes, the text in them and the selected unit's details beside the build bar. A
 * draw function first stores its box in the game record, then drawPanel paints the border and a
 * blank inside, and printPanelLine writes on top; in the other order the blanks would wipe the
 * text. drawPanel clips to the screen, while text positions go to the platform as computed.
 */
#include "ui/panels.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>
#include <string>

#include "platform/terminal.h"
#include "state/state.h"
#include "ui/colours.h"

namespace {

// A line of a few words and numbers, put together without allocating; what
// does not fit is left out.
class ShortLine {
public:
    static constexpr std::size_t kRoom = 64;
    void add(std::string_view words) {
        const std::size_t n = std::min(words.size(), kRoom - size_);
        std::copy_n(words.data(), n, chars_.data() + size_);
        size_ += n;
    }
    void add(int number) {
        const auto [end, error] = std::to_chars(chars_.data() + size_, chars_.data() + kRoom, number);
        // On failure the size stays, so a number that does not fit is left out whole, while words
        // are cut at the room left.
        if (error == std::errc{}) size_ = static_cast<std::size_t>(end - chars_.data());
    }
    std::string_view text() const { return {chars_.data(), size_}; }

private:
    std::array<char, kRoom> chars_;
    std::size_t size_ = 0;
};

void drawLine(const Panel& panel, int line, int column, std::string_view text) {
    platform::putText(panel.top + line + 1, panel.left + column + 1, text);
}

}  // namespace

void drawPanel(const Panel& panel) {
    const platform::Cell border = platform::cell('#', platform::colourPair(kPairGreen));
    const platform::Cell inside = platform::cell(' ', platform::colourPair(kPairGreen));
    // Two kinds of row, the top and bottom edge and the rows between, each
    // made once; only the part of them on the screen.
    const long firstCol = std::max(0L, -long{panel.left});
    // Both bounds are the panel's own columns that fall on the screen: with left -2 and width 10,
    // firstCol is 2 and the left border is lost.
    const long endCol = std::min(long{panel.width}, long{platform::kScreenCols} - panel.left);
    if (firstCol >= endCol) return;
    const std::size_t cells = static_cast<std::size_t>(endCol - firstCol);
    // Clipping leaves at most kScreenCols cells, as firstCol is at least -left and endCol at most
    // kScreenCols - left.
    std::array<platform::Cell, platform::kScreenCols> edge, between;
    for (std::size_t i = 0; i < cells; ++i) {
        const long c = firstCol + static_cast<long>(i);
        edge[i] = border;
        between[i] = c > 0 && c < long{panel.width} - 1 ? inside : border;
    }
    const long bottom = long{panel.top} + panel.height - 1;
    const long firstRow = std::max(long{panel.top}, 0L);
    const long endRow = std::min(bottom + 1, long{platform::kScreenRows});
    for (long r = firstRow; r < endRow; ++r) {
        const auto& row = r == panel.top || r == bottom ? edge : between;
        platform::putCells(static_cast<int>(r), static_cast<int>(panel.left + firstCol), std::span(row).first(cells));
    }
}

void printPanelLine(const Panel& panel, int line, int column, std::string_view text, int value) {
    if (value == kNoValue) {
        drawLine(panel, line, column, text);
        return;
    }
    // The 12 covers the space and the longest 32-bit int, -2147483648 with 11 characters, so text
    // of up to 52 characters goes through ShortLine uncut.
    if (text.size() + 12 > ShortLine::kRoom) {  // longer than any panel holds
        drawLine(panel, line, column, std::string(text) + ' ' + std::to_string(value));
        return;
    }
    ShortLine withValue;
    withValue.add(text);
    withValue.add(" ");
    withValue.add(value);
    drawLine(panel, line, column, withValue.text());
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
        // Slots are 3 wide and 4 apart, leaving one column between them: slot 0 covers columns 2
        // to 4, slot 1 columns 6 to 8.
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
    // At most 40 characters even with two 11-character numbers, so nothing is cut.
    ShortLine costs;
    costs.add("Costs ");
    costs.add(kUnitStats[type].goldCost);
    costs.add(" Gold, ");
    costs.add(kUnitStats[type].woodCost);
    costs.add(" Wood");
    platform::putText(23, 40, costs.text());
}

void drawMessagePanel(int width) {
    game.messagePanel = Panel{15, 7, 5, width};
    drawPanel(game.messagePanel);
}
