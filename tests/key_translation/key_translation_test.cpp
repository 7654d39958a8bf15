// The desktop keys become the codes of the game's key table.
#include <gtest/gtest.h>

#include <curses.h>

#include "platform/ncurses/key_translation.h"
#include "platform/terminal.h"

namespace {

using platform::translateKey;

TEST(KeyTranslation, DesktopKeysGiveTheGamesCodes) {
    struct Case {
        int key, code;
    };
    const Case cases[] = {
        {KEY_UP, 0},      {'w', 0},  {'k', 0},  {KEY_LEFT, 2},  {'a', 2},  {'h', 2},
        {KEY_DOWN, 4},    {'s', 4},  {'j', 4},  {KEY_RIGHT, 6}, {'d', 6},  {'l', 6},
        {'q', 8},         {'Q', 8},  {27, 9},   {KEY_BACKSPACE, 9},        {127, 9},
        {8, 9},           {KEY_DC, 9},  // Ctrl-H is Backspace on many terminals: never quit
        {'+', 10},        {'=', 10}, {'-', 11}, {'_', 11},      {13, 13},  {KEY_ENTER, 13},
        {' ', 13},        {'b', 13}, {'B', 13},
    };
    for (Case c : cases) EXPECT_EQ(translateKey(c.key), c.code) << "key " << c.key;
}

TEST(KeyTranslation, SmallCodesPassThroughAndOtherKeysMeanNothing) {
    for (int code = 0; code <= 17; ++code) {  // Tab 9, Ctrl-J 10, Ctrl-M 13, ...
        if (code == 8) continue;  // Ctrl-H: Backspace, above
        EXPECT_EQ(translateKey(code), code);
    }
    const int meaningful[] = {0, 2, 4, 6, 8, 9, 10, 11, 13};
    for (int key : {int{'x'}, int{'W'}, int{'z'}, int{'1'}, KEY_F(1), KEY_HOME, KEY_NPAGE}) {
        int code = translateKey(key);
        EXPECT_NE(code, platform::kNoKey) << "key " << key;  // still a key: it ends a message's wait
        for (int m : meaningful) EXPECT_NE(code, m) << "key " << key;
    }
    EXPECT_EQ(translateKey(ERR), platform::kNoKey);
    EXPECT_EQ(translateKey(KEY_RESIZE), platform::kNoKey);
}

// A stray control key must never end the game: of everything the keyboard
// can deliver, only q and Q give the quit code.
TEST(KeyTranslation, OnlyQQuits) {
    for (int key = -1; key <= KEY_MAX; ++key) {
        if (key == 'q' || key == 'Q') continue;
        EXPECT_NE(translateKey(key), 8) << "key " << key;
    }
}

TEST(KeyTranslation, PauseAndHelpKeys) {
    using platform::PauseKey;
    using platform::pauseKey;
    EXPECT_EQ(pauseKey('p'), PauseKey::Pause);
    EXPECT_EQ(pauseKey('P'), PauseKey::Pause);
    EXPECT_EQ(pauseKey('?'), PauseKey::Help);
    EXPECT_EQ(pauseKey(KEY_F(1)), PauseKey::Help);
    // No key of the game's table pauses.
    for (int key : {int{'q'}, int{' '}, 13, 27, KEY_UP, int{'b'}, int{'+'}, ERR, KEY_RESIZE, KEY_F(2)})
        EXPECT_EQ(pauseKey(key), PauseKey::None) << "key " << key;
}

}  // namespace
