#include "screens/help_screen.h"

#include <cstdio>

#include "platform/terminal.h"
#include "state/catalogue.h"
#include "screens/bindings.h"
#include "screens/drawing.h"

namespace screens {
namespace {

// What each unit does, in a few words; the numbers come from the catalogue.
std::string whatItDoes(UnitType type) {
    const UnitStats& u = kUnitStats[type];
    const std::string every = std::to_string(u.reloadTicks + 1);
    switch (type) {
        case kWoodField: return "adds " + std::to_string(u.power) + " wood every " + every + " ticks";
        case kMineDeposit: return "adds " + std::to_string(u.power) + " gold every " + every + " ticks";
        case kArrowTower: return "cheap wall, shoots arrows";
        case kCannonTower: return "its shots burst around";
        case kSlowGun: return "its hits freeze enemies";
        case kAxeThrowingTroll: return "sturdy, hits hard";
        case kElfArcher: return "quick and strong, but frail";
        case kCatapult: return "slow; shots burst wide, twice";
        case kMagicWizard: return "shots burst five times, widest";
        default: return {};
    }
}

std::string row(const char* format, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::vector<std::string> helpLines() {
    std::vector<std::string> lines = {
        "Ten Lanes: help                                        any key goes back",
        "",
        "               keyboard                      gamepad",
    };
    for (const ControlSummary& c : controlSummaries()) {
        std::string line = row("%-14s %-29s %s", std::string(c.action).c_str(), std::string(c.keyboard).c_str(),
                               std::string(c.gamepad).c_str());
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    lines.push_back("");
    lines.push_back("Unit               Gold Wood  HP Power Reload  What it does");
    for (UnitType type = 0; type < kUnitTypes; ++type) {
        const UnitStats& u = kUnitStats[type];
        lines.push_back(row("%-18s %4d %4d %3d %5d %6d  %s", kUnitNameTexts[type], u.goldCost, u.woodCost, u.hp, u.power,
                            u.reloadTicks, whatItDoes(type).c_str()));
    }
    return lines;
}

void drawHelp() {
    drawBox(0, 0, platform::kScreenRows, platform::kScreenCols);
    const std::vector<std::string> lines = helpLines();
    for (std::size_t i = 0; i < lines.size() && i + 2 < platform::kScreenRows; ++i)
        drawText(static_cast<int>(i) + 1, 1, std::string_view(lines[i]).substr(0, kHelpWidth), i == 0);
}

}  // namespace screens
