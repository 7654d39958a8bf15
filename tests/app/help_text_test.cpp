/*
 * Holds the help text from app::helpLines() to the size of its frame, and its unit table to the
 * catalogue's numbers.
 */
#include "app/help_text.h"

#include <gtest/gtest.h>

#include "state/catalogue.h"

namespace {

TEST(HelpText, FitsTheScreenWithItsFrame) {
    const std::vector<std::string> lines = app::helpLines();
    EXPECT_LE(lines.size(), app::kHelpLines);
    for (const std::string& line : lines) EXPECT_LE(line.size(), app::kHelpWidth) << line;
}

// Every unit's row holds its name and its numbers from the catalogue.
TEST(HelpText, TheUnitTableComesFromTheCatalogue) {
    const std::vector<std::string> lines = app::helpLines();
    for (UnitType type = 0; type < kUnitTypes; ++type) {
        const UnitStats& u = kUnitStats[type];
        const std::string name = kUnitNameTexts[type];
        // rfind with position 0 matches only at the start of a line, so a name in the middle of
        // another line is not taken for its row.
        auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(name, 0) == 0; });
        ASSERT_NE(row, lines.end()) << name;
        // Reading starts at column 18, past the name, and goes by order alone; a shorter row would
        // make substr throw.
        std::istringstream fields(row->substr(18));
        int gold, wood, hp, power, reload;
        fields >> gold >> wood >> hp >> power >> reload;
        EXPECT_EQ(gold, u.goldCost) << name;
        EXPECT_EQ(wood, u.woodCost) << name;
        EXPECT_EQ(hp, u.hp) << name;
        EXPECT_EQ(power, u.power) << name;
        EXPECT_EQ(reload, u.reloadTicks) << name;
    }
}

}  // namespace
