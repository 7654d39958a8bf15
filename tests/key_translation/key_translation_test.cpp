// The desktop keys become the codes of the game's key table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <curses.h>

#include <string_view>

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
    // The keypad's digits as curses gives them once taught (teachKeypad;
    // their bytes are checked below).
    if (name == "keypad 8") return {KEY_UP};
    if (name == "keypad 4") return {KEY_LEFT};
    if (name == "keypad 2") return {KEY_DOWN};
    if (name == "keypad 6") return {KEY_RIGHT};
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
                if (b.programKey == platform::ProgramKey::None) {
                    EXPECT_EQ(translateKey(k), b.code) << name;
                }
                EXPECT_EQ(platform::holdKey(k), b.programKey) << name;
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

// Bytes as a terminal of the given type sends them, read by curses with the
// keypad on and taught, each key translated: what the game gets.
std::vector<int> codesFromBytes(const char* term, const std::string& bytes) {
    int in[2];
    if (pipe(in) != 0) return {};
    FILE* input = fdopen(in[0], "r");
    FILE* output = std::fopen("/dev/null", "w");
    SCREEN* screen = newterm(term, output, input);
    std::vector<int> codes;
    if (screen != nullptr) {
        set_term(screen);
        set_escdelay(25);
        keypad(stdscr, TRUE);
        platform::teachKeypad();
        if (write(in[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
            close(in[1]);
            in[1] = -1;
            // The end of the pipe ends the reads; a generous time-out for the
            // escape delay of a lone Esc on a busy machine.
            wtimeout(stdscr, 2000);
            for (int k = wgetch(stdscr); k != ERR; k = wgetch(stdscr)) codes.push_back(platform::translateKey(k));
        }
        endwin();
        delscreen(screen);
    }
    if (in[1] >= 0) close(in[1]);
    std::fclose(input);
    std::fclose(output);
    return codes;
}

// With the keypad in application mode its 8 4 6 2 send Esc O x, t, v, r and
// Enter Esc O M: the arrows and Enter, whatever the terminal's description
// calls those bytes (vt100's calls Esc O r its centre key), never an Esc
// that cancels a placement. A lone Esc still cancels.
TEST(KeyTranslation, KeypadDigitsMoveLikeArrowsInEveryTerminal) {
    const std::string keypad = "\033Ox\033Ot\033Ov\033Or\033OM";
    const std::vector<int> arrowsThenEnter = {0, 2, 6, 4, 13};
    for (const char* term : {"xterm-256color", "xterm", "tmux-256color", "screen-256color", "screen", "vt100",
                             "vt220", "linux", "rxvt-unicode"}) {
        EXPECT_EQ(codesFromBytes(term, keypad), arrowsThenEnter) << term;
        EXPECT_EQ(codesFromBytes(term, "\033"), std::vector<int>{9}) << term << ": a lone Esc";
    }
}

TEST(KeyTranslation, PauseAndHelpKeys) {
    using platform::ProgramKey;
    using platform::holdKey;
    EXPECT_EQ(holdKey('p'), ProgramKey::Pause);
    EXPECT_EQ(holdKey('P'), ProgramKey::Pause);
    EXPECT_EQ(holdKey('?'), ProgramKey::Help);
    EXPECT_EQ(holdKey(KEY_F(1)), ProgramKey::Help);
    // No key of the game's table pauses.
    for (int key : {int{'q'}, int{' '}, 13, 27, KEY_UP, int{'b'}, int{'+'}, ERR, KEY_RESIZE, KEY_F(2)})
        EXPECT_EQ(holdKey(key), ProgramKey::None) << "key " << key;
}

}  // namespace
