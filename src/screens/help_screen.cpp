#include "screens/help_screen.h"

#include <cstdio>
#include <string_view>

#include "platform/terminal.h"
#include "state/catalogue.h"
#include "screens/bindings.h"
#include "screens/drawing.h"

namespace screens {
namespace {

// What each unit does, in a few words; the numbers come from the catalogue.
std::string whatItDoes(UnitType type) {
    const UnitStats& u = kUnitStats[type];
    switch (type) {
        case kWoodField: return "adds " + std::to_string(u.power) + " wood";
        case kMineDeposit: return "adds " + std::to_string(u.power) + " gold";
        case kArrowTower: return "cheap wall, shoots arrows";
        case kCannonTower: return "its shots burst around";
        case kSlowGun: return "its hits freeze enemies";
        case kAxeThrowingTroll: return "sturdy, hits hard";
        case kElfArcher: return "quick and strong, frail";
        case kCatapult: return "slow; bursts wide, twice";
        case kMagicWizard: return "bursts 5 times, widest";
        default: return {};
    }
}

std::string row(const char* format, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The controls summed up from the bindings, "cursor: arrows, ... (d-pad)",
// as many to a line as fit after the heading "Keys".
std::vector<std::string> keyLines() {
    constexpr std::string_view kHeading = "Keys  ";
    std::vector<std::string> lines = {std::string(kHeading)};
    for (const ControlSummary& c : controlSummaries()) {
        std::string entry = std::string(c.action) + ": " + std::string(c.keyboard);
        if (!c.gamepad.empty()) entry += " (" + std::string(c.gamepad) + ")";
        if (lines.back().size() > kHeading.size() && lines.back().size() + 2 + entry.size() > kHelpWidth)
            lines.push_back(std::string(kHeading.size(), ' '));
        if (lines.back().size() > kHeading.size()) lines.back() += "  ";
        lines.back() += entry;
    }
    return lines;
}

}  // namespace

std::vector<std::string> helpLines() {
    std::vector<std::string> lines = {
        "Ten Lanes: help                                              any key goes back",
        "Enemies walk in at the gates on the right and make for your wall on the left;",
        "each one that gets through costs a life. Buy units and place them on the",
        "lanes to stop them: when the last life is lost, the game starts again.",
        "Map: * your wall  [ start of a lane  = gate  - | between lanes  # edge",
        "     small letters: enemies (cyan: frozen)  X cursor  * % hits  @ # blasts",
        "Unit                 Gold Wood  HP Power Every Shot  What it does",
    };
    for (UnitType type = 0; type < kUnitTypes; ++type) {
        const UnitStats& u = kUnitStats[type];
        const bool shoots = !isProducer(type);  // the producers' shot is never drawn
        lines.push_back(row("%c %-18s%5d%5d%4d%6d%6d%5c  %s", u.symbol, kUnitNameTexts[type], u.goldCost, u.woodCost,
                            u.hp, u.power, u.reloadTicks + 1, shoots ? u.shotGlyph : ' ', whatItDoes(type).c_str()));
    }
    lines.push_back("HP: the damage a unit can take. Power: the damage of a hit, or what it adds.");
    lines.push_back("Every: it acts once every that many ticks.");
    for (std::string& line : keyLines()) lines.push_back(std::move(line));
    return lines;
}

void drawHelp() {
    drawBox(0, 0, platform::kScreenRows, platform::kScreenCols);
    const std::vector<std::string> lines = helpLines();
    for (std::size_t i = 0; i < lines.size() && i + 2 < platform::kScreenRows; ++i)
        drawText(static_cast<int>(i) + 1, 1, std::string_view(lines[i]).substr(0, kHelpWidth), i == 0);
}

}  // namespace screens
