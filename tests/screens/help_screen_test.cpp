#include "screens/help_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/headless/headless.h"
#include "screens/bindings.h"
#include "platform/key_codes.h"
#include "platform/program_keys.h"
#include "state/catalogue.h"
#include "state/state.h"

namespace {

TEST(HelpScreen, FitsTheScreenWithItsFrame) {
    for (const std::vector<std::string>& lines : {screens::helpLines(), screens::helpMoreLines()}) {
        EXPECT_LE(lines.size(), screens::kHelpLines);
        for (const std::string& line : lines) EXPECT_LE(line.size(), screens::kHelpWidth) << line;
    }
}

// The first page says how to reach the second, with the key the program
// turns the page on; the second, how to come back.
TEST(HelpScreen, ThePagesSayHowToTurnThem) {
    EXPECT_EQ(platform::answerTo(platform::kHelpAnswers, platform::key::Right), platform::ProgramKey::NextPage);
    EXPECT_EQ(platform::answerTo(platform::kHelpAnswers, platform::key::Left), platform::ProgramKey::LastPage);
    EXPECT_NE(screens::helpLines().front().find("Right arrow: more"), std::string::npos);
    EXPECT_NE(screens::helpMoreLines().front().find("Left arrow: back"), std::string::npos);
    for (const std::string& title : {screens::helpLines().front(), screens::helpMoreLines().front()})
        EXPECT_NE(title.find("any other key goes back"), std::string::npos) << title;
}

// The second page says what a new player would learn only by losing, with
// the rules' own numbers, and the viewer's keys.
TEST(HelpScreen, TheSecondPageSaysWhatLosingWouldTeach) {
    std::string all;
    for (const std::string& line : screens::helpMoreLines()) all += line + " ";
    const std::string reward = std::to_string(kWaveReward);
    for (const std::string& words :
         {std::string("Enemies destroy units"), std::string("Units stand only on the lanes"),
          "A cleared wave pays " + reward + " gold and " + reward + " wood",
          "pause of each tick in milliseconds, " + std::to_string(kFastestDelayMs) + " to " +
              std::to_string(kSlowestDelayMs),
          "+ takes " + std::to_string(kDelayStepMs) + " off it, down to " + std::to_string(kFastestDelayMs),
          std::string("yellow # is the edge"), std::string("red # (or @) is a blast"),
          std::string("Space pause, go on"), std::string("+ faster"), std::string("- slower"), std::string("q stop")})
        EXPECT_NE(all.find(words), std::string::npos) << words;
}

// Every unit's row holds its map letter, its name, its numbers from the
// catalogue and its shot; the reload as the ticks from one act to the next.
TEST(HelpScreen, TheUnitTableComesFromTheCatalogue) {
    const std::vector<std::string> lines = screens::helpLines();
    for (UnitType type = 0; type < kUnitTypes; ++type) {
        const UnitStats& u = kUnitStats[type];
        const std::string name = std::string(1, u.symbol) + " " + kUnitNameTexts[type];
        auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(name, 0) == 0; });
        ASSERT_NE(row, lines.end()) << name;
        std::istringstream fields(row->substr(20));
        int gold, wood, hp, power, every;
        std::string shot;
        fields >> gold >> wood >> hp >> power >> every >> shot;
        EXPECT_EQ(gold, u.goldCost) << name;
        EXPECT_EQ(wood, u.woodCost) << name;
        EXPECT_EQ(hp, u.hp) << name;
        EXPECT_EQ(power, u.power) << name;
        EXPECT_EQ(every, u.reloadTicks + 1) << name << ": a unit with reload R acts every R + 1 ticks";
        if (type != kWoodField && type != kMineDeposit) {
            EXPECT_EQ(shot, std::string(1, u.shotGlyph)) << name;
        }
    }
}

// A player new to the game learns from it what to do and what the map shows.
TEST(HelpScreen, TeachesTheGoalAndTheMap) {
    std::string all;
    for (const std::string& line : screens::helpLines()) all += line + "\n";
    for (const char* words : {"gets through costs a life", "the game starts again", "* your wall", "= gate",
                              "- | between lanes", "# edge", "small letters: enemies", "X cursor", "blasts"})
        EXPECT_NE(all.find(words), std::string::npos) << words;
}

// The keys' part of the help as the player reads it, summed up from the
// bindings after the unit table.
TEST(HelpScreen, SumsUpTheKeys) {
    const std::vector<std::string> lines = screens::helpLines();
    const std::vector<std::string> keys(lines.end() - 5, lines.end());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "Keys  cursor: arrows, keypad 8 4 6 2, w a s d, h j k l (d-pad)",
                        "      pick a unit: left and right (d-pad left and right)",
                        "      buy, place: Enter, Space, b (A)  cancel: Esc, Backspace (B)",
                        "      faster, slower: + and - (right and left shoulder)  pause: p (Start)",
                        "      this help: ? or F1  quit: q (Back)",
                    }));
}

// No binding is left out of the help: each code (or key of the program's
// own) is summed up on one of its lines.
TEST(HelpScreen, SumsUpEveryBinding) {
    for (const screens::KeyBinding& b : screens::keyBindings()) {
        const auto summaries = screens::controlSummaries();
        const bool summed = std::any_of(summaries.begin(), summaries.end(), [&](const screens::ControlSummary& c) {
            return std::find(c.codes.begin(), c.codes.end(), b.code) != c.codes.end();
        });
        EXPECT_TRUE(summed) << "code " << b.code;
    }
}

// A shared game's second page ends with where it is watched, the address
// whole over as many lines as it takes; one the page has no room for is not
// named at all, rather than cut short.
TEST(HelpScreen, TheSecondPageSaysWhereASharedGameIsWatched) {
    const std::vector<std::string> alone = screens::helpMoreLines();
    const std::string said = "This game is shared as it is played: anyone can watch it at";
    for (const std::size_t length : {std::size_t{43}, std::size_t{78}, std::size_t{79}, std::size_t{156},
                                     std::size_t{157}, std::size_t{2000}}) {
        std::string address;
        for (std::size_t i = 0; i < length; ++i) address += static_cast<char>('a' + i % 26);
        const std::vector<std::string> lines = screens::helpMoreLines(address);
        EXPECT_LE(lines.size(), screens::kHelpLines) << length;
        for (const std::string& line : lines) EXPECT_LE(line.size(), screens::kHelpWidth) << length;
        ASSERT_GE(lines.size(), alone.size());
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), lines.begin())) << length;
        const auto saying = std::find(lines.begin(), lines.end(), said);
        if (alone.size() + 2 + (length + screens::kHelpWidth - 1) / screens::kHelpWidth > screens::kHelpLines) {
            EXPECT_EQ(lines, alone) << length;
            continue;
        }
        ASSERT_NE(saying, lines.end()) << length;
        std::string joined;
        for (auto it = saying + 1; it != lines.end(); ++it) joined += *it;
        EXPECT_EQ(joined, address);
        // Drawn, the lines are the page's.
        platform::headless::reset();
        screens::drawHelpMore(address);
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(platform::headless::rowText(static_cast<int>(i) + 1).substr(1, lines[i].size()), lines[i]);
    }
}

// Drawn on the whole screen: a frame of '#', the lines inside it, the
// title in bold.
TEST(HelpScreen, DrawsItsLinesInAFrame) {
    const struct {
        void (*draw)();
        std::vector<std::string> lines;
    } pages[] = {{screens::drawHelp, screens::helpLines()}, {screens::drawHelpMore, screens::helpMoreLines()}};
    for (const auto& page : pages) {
        platform::headless::reset();
        page.draw();
        EXPECT_EQ(platform::headless::rowText(0), std::string(80, '#'));
        EXPECT_EQ(platform::headless::rowText(24), std::string(80, '#'));
        for (std::size_t i = 0; i < page.lines.size(); ++i) {
            const std::string row = platform::headless::rowText(static_cast<int>(i) + 1);
            EXPECT_EQ(row.substr(1, page.lines[i].size()), page.lines[i]);
            EXPECT_EQ(row.front(), '#');
            EXPECT_EQ(row.back(), '#');
        }
        EXPECT_TRUE(platform::headless::cellAt(1, 1).bold);
        EXPECT_FALSE(platform::headless::cellAt(4, 1).bold);
    }
}

}  // namespace
