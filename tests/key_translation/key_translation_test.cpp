// The desktop keys become the codes of the game's key table.
#include <gtest/gtest.h>

#include <curses.h>

#include <string_view>
#include <vector>

#include "platform/key_codes.h"
#include "platform/ncurses/key_translation.h"
#include "platform/terminal.h"
#include "screens/bindings.h"

namespace {

namespace key = platform::key;
using platform::translateKey;

// A key of the bindings by the name a player reads on it, as curses gives it.
std::vector<int> cursesKeys(std::string_view name) {
    if (name.size() == 1) return {static_cast<unsigned char>(name[0])};
    if (name == "Up arrow") return {KEY_UP};
    if (name == "Left arrow") return {KEY_LEFT};
    if (name == "Down arrow") return {KEY_DOWN};
    if (name == "Right arrow") return {KEY_RIGHT};
    if (name == "Esc") return {27};
    if (name == "Backspace") return {KEY_BACKSPACE, 127};
    if (name == "Ctrl-H") return {8};
    if (name == "Delete") return {KEY_DC};
    if (name == "Enter") return {13};
    if (name == "the keypad's Enter") return {KEY_ENTER};
    if (name == "Space") return {' '};
    if (name == "F1") return {KEY_F(1)};
    return {};
}

// Every key the bindings name gives their code, or pauses as they say.
TEST(KeyTranslation, EveryKeyOfTheBindingsDoesWhatTheySay) {
    for (const screens::KeyBinding& b : screens::keyBindings())
        for (std::string_view name : b.keys) {
            const std::vector<int> keys = cursesKeys(name);
            ASSERT_FALSE(keys.empty()) << "a key this test does not know: " << name;
            for (int k : keys) {
                if (b.programKey == screens::ProgramKey::None) {
                    EXPECT_EQ(translateKey(k), b.code) << name;
                }
                const platform::PauseKey pause = b.programKey == screens::ProgramKey::Pause  ? platform::PauseKey::Pause
                                                 : b.programKey == screens::ProgramKey::Help ? platform::PauseKey::Help
                                                                                             : platform::PauseKey::None;
                EXPECT_EQ(platform::pauseKey(k), pause) << name;
            }
        }
}

TEST(KeyTranslation, DesktopKeysGiveTheGamesCodes) {
    struct Case {
        int key, code;
    };
    const Case cases[] = {
        {KEY_UP, key::Up},       {'w', key::Up},        {'k', key::Up},          {KEY_LEFT, key::Left},
        {'a', key::Left},        {'h', key::Left},      {KEY_DOWN, key::Down},   {'s', key::Down},
        {'j', key::Down},        {KEY_RIGHT, key::Right}, {'d', key::Right},     {'l', key::Right},
        {'q', key::Quit},        {'Q', key::Quit},      {27, key::Cancel},       {KEY_BACKSPACE, key::Cancel},
        {127, key::Cancel},      {8, key::Cancel},      {KEY_DC, key::Cancel},  // Ctrl-H is Backspace on many terminals: never quit
        {'+', key::Faster},      {'=', key::Faster},    {'-', key::Slower},      {'_', key::Slower},
        {13, key::Build},        {KEY_ENTER, key::Build}, {' ', key::Build},     {'b', key::Build},
        {'B', key::Build},
    };
    for (Case c : cases) EXPECT_EQ(translateKey(c.key), c.code) << "key " << c.key;
}

TEST(KeyTranslation, SmallCodesPassThroughAndOtherKeysMeanNothing) {
    for (int code = 0; code <= key::kLastTableCode; ++code) {  // Tab 9, Ctrl-J 10, Ctrl-M 13, ...
        if (code == 8) continue;  // Ctrl-H: Backspace, above
        EXPECT_EQ(translateKey(code), code);
    }
    const int meaningful[] = {key::Up,     key::Left,   key::Down,   key::Right, key::Quit,
                              key::Cancel, key::Faster, key::Slower, key::Build};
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
        EXPECT_NE(translateKey(key), key::Quit) << "key " << key;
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
