/*
 * Builds the two help pages as lines of text, then draws them inside a frame. Numbers come from
 * the catalogue and the rules' constants, key names from the binding tables, so a change there
 * reaches the text without an edit here. keyLines and viewerLines wrap their entries to
 * kHelpWidth; the fixed sentences are not wrapped. drawPage cuts whatever passes the frame's
 * inside, so added text has to be counted against kHelpLines and kHelpWidth.
 */
#include "screens/help_screen.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/program_keys.h"
#include "platform/terminal.h"
#include "state/catalogue.h"
#include "state/state.h"
#include "screens/bindings.h"
#include "screens/drawing.h"

namespace screens {
namespace {

// What each unit does, in a few words; the numbers come from the catalogue.
std::string whatItDoes(UnitType type) {
    // Read before the switch, so `type` must be a valid index in spite of the default case. The
    // table's columns before this phrase take 53 characters, which leaves 25 of the 78: "cheap
    // wall, shoots arrows" fills them exactly.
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

// Text past 127 characters is cut. The values pass through C varargs, so each must match its
// conversion: a string goes in as a const char*, not as a std::string.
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
        // The 2 is the gap between entries: a line of 60 takes an entry of 16, and one of 17
        // starts a new line. A line holding only the heading or its indent is never broken, so an
        // entry too long for any line does not leave an empty one behind.
        if (lines.back().size() > kHeading.size() && lines.back().size() + 2 + entry.size() > kHelpWidth)
            lines.push_back(std::string(kHeading.size(), ' '));
        if (lines.back().size() > kHeading.size()) lines.back() += "  ";
        lines.back() += entry;
    }
    return lines;
}

// A page's first line: the title on the left, how to leave on the right.
std::string titleLine(std::string_view title, std::string_view keys) {
    std::string line(title);
    // Pads the title so that the keys end at the right edge: a title of 23 and keys of 40 give 38
    // + 40 = 78. When the keys are wider than the room left, the min keeps the title whole and the
    // line runs over.
    line.resize(kHelpWidth - std::min(keys.size(), kHelpWidth - line.size()), ' ');
    return line + std::string(keys);
}

// The key that turns the help's page by `answer`, as the hint names it.
std::string pageKey(platform::ProgramKey answer) {
    // The first key of the matching row is the one named, so that row needs at least one.
    for (const platform::ProgramAnswer& a : platform::kHelpAnswers)
        if (a.answer == answer) return std::string(*bindingOf(ProgramKey::None, a.code).keys.begin());
    return {};
}

// "Watching a recording, the keys steer it: Space pause, go on; ..." from
// the bindings, in the order the program answers them.
std::vector<std::string> viewerLines() {
    std::vector<std::string> lines = {"Watching a recording, the keys steer it:"};
    for (const platform::ProgramAnswer& a : platform::kViewerAnswers) {
        const KeyBinding& b = bindingOf(ProgramKey::None, a.code);
        std::string entry = std::string(b.hintKey) + " " + std::string(b.watching);
        // Counts the widest gap, 3: beside the heading's 40 characters an entry of up to 35 fits.
        // A new line starts as a single blank.
        if (lines.back().size() + 3 + entry.size() > kHelpWidth) lines.emplace_back(" ");
        // Three blanks part two entries. After the heading's colon or a new line's lone blank only
        // one is added, which indents the new line by two.
        lines.back() += lines.back().size() > 1 && lines.back().back() != ':' ? "   " : " ";
        lines.back() += entry;
    }
    return lines;
}

}  // namespace

std::vector<std::string> helpLines() {
    std::vector<std::string> lines = {
        titleLine("Ten Lanes: help, 1 of 2", pageKey(ProgramKey::NextPage) + ": more   any other key goes back"),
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
        // The field widths follow the heading line above, so the two change together. A
        // reloadTicks of 4 prints as 5 under "Every".
        lines.push_back(row("%c %-18s%5d%5d%4d%6d%6d%5c  %s", u.symbol, kUnitNameTexts[type], u.goldCost, u.woodCost,
                            u.hp, u.power, u.reloadTicks + 1, shoots ? u.shotGlyph : ' ', whatItDoes(type).c_str()));
    }
    lines.push_back("HP: the damage a unit can take. Power: the damage of a hit, or what it adds.");
    lines.push_back("Every: it acts once every that many ticks.");
    // The 7 lines at the top, nine units and 2 notes make 18, which leaves 5 of the 23 for the
    // keys.
    for (std::string& line : keyLines()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> helpMoreLines(std::string_view sharedAt) {
    const std::string reward = std::to_string(kWaveReward);
    const KeyBinding& faster = bindingOf(ProgramKey::None, platform::key::Faster);
    const KeyBinding& slower = bindingOf(ProgramKey::None, platform::key::Slower);
    std::vector<std::string> lines = {
        titleLine("Ten Lanes: help, 2 of 2", pageKey(ProgramKey::LastPage) + ": back   any other key goes back"),
        "Enemies destroy units. An enemy that walks into a unit stops and strikes it;",
        "a unit whose HP runs out is gone, and the lane is open again.",
        "",
        "Units stand only on the lanes: the black cells between a lane's [ and its =",
        "gate. The wall, the edge and the rows between the lanes take none.",
        "",
        "A cleared wave pays " + reward + " gold and " + reward + " wood; each enemy killed pays 1 and 1.",
        "The next wave is larger, its enemies tougher, and every third one faster.",
        "",
        "Speed is the pause of each tick in milliseconds, " + std::to_string(kFastestDelayMs) + " to " +
            std::to_string(kSlowestDelayMs) + ": the smaller, the",
        "faster the game. " + std::string(faster.hintKey) + " takes " + std::to_string(kDelayStepMs) +
            " off it, down to " + std::to_string(kFastestDelayMs) + " (as fast as it goes); " +
            std::string(slower.hintKey) + " adds " + std::to_string(kDelayStepMs) + ".",
        "",
        "A yellow # is the edge of the battlefield; a red # (or @) is a blast where a",
        "burst strikes, and it hits everything near it.",
        "",
    };
    for (std::string& line : viewerLines()) lines.push_back(std::move(line));
    if (!sharedAt.empty()) {
        std::vector<std::string> shared = {"", "This game is shared as it is played: anyone can watch it at"};
        // Cut into full lines without a mark: an address of 100 characters gives one of 78 and one
        // of 22.
        for (std::size_t at = 0; at < sharedAt.size(); at += kHelpWidth)
            shared.emplace_back(sharedAt.substr(at, kHelpWidth));
        // All or nothing, so that no part of an address is shown. The fixed text takes 16 lines
        // and that address 4 with its blank and sentence, so it fits beside at most 3 viewer
        // lines.
        if (lines.size() + shared.size() <= kHelpLines) lines.insert(lines.end(), shared.begin(), shared.end());
    }
    return lines;
}

namespace {

void drawPage(const std::vector<std::string>& lines) {
    drawBox(0, 0, platform::kScreenRows, platform::kScreenCols);
    // The + 2 spares the frame's top and bottom rows: of 25 rows, the last line drawn is i = 22,
    // on row 23. The cut at kHelpWidth spares the right edge.
    for (std::size_t i = 0; i < lines.size() && i + 2 < platform::kScreenRows; ++i)
        drawText(static_cast<int>(i) + 1, 1, std::string_view(lines[i]).substr(0, kHelpWidth), i == 0);
}

}  // namespace

void drawHelp() { drawPage(helpLines()); }

void drawHelpMore() { drawPage(helpMoreLines()); }

// Looks the same as the page without an address when the address finds no room.
void drawHelpMore(std::string_view sharedAt) { drawPage(helpMoreLines(sharedAt)); }

}  // namespace screens
