/*
 * Builds the help screen as ready-made lines of text. helpLines starts with the fixed table of
 * keys and then adds a row for each unit in the catalogue, with its numbers read from kUnitStats
 * and a short description from whatItDoes. Costs and strengths therefore follow the catalogue,
 * while the keys and most descriptions are written out here by hand.
 */
#include "app/help_text.h"

#include <cstdio>

#include "state/catalogue.h"

namespace app {
namespace {

// What each unit does, in a few words; the numbers come from the catalogue.
std::string whatItDoes(UnitType type) {
    const UnitStats& u = kUnitStats[type];
    // One more than the stored count: a reloadTicks of 9 reads as "every 10 ticks". The Reload
    // column shows the stored 9.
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
        // A unit added to the catalogue without a case here still gets its row, with an empty
        // description.
        default: return {};
    }
}

// The values go through C varargs, so pass c_str() and not a std::string.
std::string row(const char* format, auto... values) {
    // The fixed columns take 47 characters, which leaves 80 for the description; snprintf cuts off
    // the rest.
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
        "cursor         arrows, w a s d, h j k l      d-pad",
        "pick a unit    left and right                d-pad left and right",
        "buy, place     Enter, Space, b               A",
        "cancel         Esc, Backspace                B",
        "faster, slower + and -                       right and left shoulder",
        "pause          p                             Start",
        "this help      ? or F1",
        "quit           q                             Back",
        "",
        "Unit               Gold Wood  HP Power Reload  What it does",
    };
    for (UnitType type = 0; type < kUnitTypes; ++type) {
        const UnitStats& u = kUnitStats[type];
        // The widths match the heading line above; change both together.
        lines.push_back(row("%-18s %4d %4d %3d %5d %6d  %s", kUnitNameTexts[type], u.goldCost, u.woodCost, u.hp, u.power,
                            u.reloadTicks, whatItDoes(type).c_str()));
    }
    return lines;
}

}  // namespace app
