// The browser's keys give the codes the terminal's keys give, so a game
// played in the page records what the same keys record in a terminal.
#include <curses.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/ncurses/key_translation.h"
#include "platform/terminal.h"
#include "platform/web/browser_keys.h"

namespace {

using platform::ProgramKey;
using platform::browser::keyFromName;
using platform::browser::keyFromPadButton;

TEST(BrowserKeys, EveryPrintableCharacterGivesTheTerminalsCode) {
    for (int c = 32; c < 127; ++c) {
        const std::string name(1, static_cast<char>(c));
        const platform::browser::BrowserKey key = keyFromName(name, false);
        SCOPED_TRACE(name);
        EXPECT_EQ(key.hold, platform::holdKey(c));
        EXPECT_EQ(key.code, key.hold != ProgramKey::None ? platform::kNoKey : platform::translateKey(c));
    }
}

TEST(BrowserKeys, CtrlLettersGiveTheTerminalsControlCodes) {
    for (char letter = 'a'; letter <= 'q'; ++letter) {
        SCOPED_TRACE(letter);
        EXPECT_EQ(keyFromName(std::string(1, letter), true).code, platform::translateKey(letter - 'a' + 1));
    }
    EXPECT_EQ(keyFromName("r", true).code, platform::kNoKey);  // the browser's own
}

TEST(BrowserKeys, NamedKeysGiveTheTerminalsCodes) {
    const struct {
        const char* name;
        int cursesKey;
    } cases[] = {
        {"ArrowUp", KEY_UP},       {"ArrowLeft", KEY_LEFT}, {"ArrowDown", KEY_DOWN}, {"ArrowRight", KEY_RIGHT},
        {"Escape", 27},            {"Backspace", KEY_BACKSPACE}, {"Delete", KEY_DC},  {"Tab", 9},
        {"Enter", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyFromName(c.name, false).code, platform::translateKey(c.cursesKey));
    }
    EXPECT_EQ(keyFromName("F1", false).hold, ProgramKey::Help);
    // A key the game has no use for still ends a message, as in a terminal;
    // a key that only changes others gives nothing.
    EXPECT_GT(keyFromName("Home", false).code, 17);
    EXPECT_EQ(keyFromName("Shift", false).code, platform::kNoKey);
}

TEST(BrowserKeys, PadsOfTheStandardMappingGoByMeaning) {
    const struct {
        int button;
        int code;
    } cases[] = {{12, 0}, {14, 2}, {13, 4}, {15, 6}, {0, 13}, {1, 9}, {8, 8}, {5, 10}, {4, 11}, {2, -1}, {16, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(keyFromPadButton(true, c.button).code, c.code);
    }
    EXPECT_EQ(keyFromPadButton(true, 9).hold, ProgramKey::Pause);  // Start
}

TEST(BrowserKeys, OtherPadsGiveTheirButtonsIndexAsAPlainJoystick) {
    for (int button = 0; button < 24; ++button) {
        SCOPED_TRACE(button);
        const bool givesIt = button == 0 || button == 2 || button == 4 || button == 6 || (button >= 8 && button <= 17);
        EXPECT_EQ(keyFromPadButton(false, button).code, givesIt ? button : platform::kNoKey);
    }
}

}  // namespace
