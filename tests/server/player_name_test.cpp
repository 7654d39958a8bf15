// Names as people read them: one key for the names that look alike, and no
// name of characters that show nothing or turn the text around.
#include <gtest/gtest.h>

#include <string>

#include "server/player_name.h"

namespace {

TEST(PlayerName, NamesThatLookAlikeHaveOneKey) {
    const std::string ann = server::checkName("ann").key;
    ASSERT_FALSE(ann.empty());
    struct Case {
        const char* name;
        bool same;  // as "ann"
    };
    const Case cases[] = {
        {"Ann", true},
        {"ANN", true},
        {"\xef\xbc\xa1nn", true},      // fullwidth A
        {"\xd0\x90nn", true},          // Cyrillic A
        {"\xd0\xb0nn", true},          // Cyrillic a
        {"\xce\x91nn", true},          // Greek Alpha
        {"\xef\xbd\x81\xef\xbd\x8e\xef\xbd\x8e", true},  // fullwidth ann
        {"anne", false},
        {"an", false},
        {"bob", false},
    };
    for (const Case& c : cases) {
        const server::CheckedName checked = server::checkName(c.name);
        EXPECT_EQ(checked.problem, "") << c.name;
        EXPECT_EQ(checked.key == ann, c.same) << c.name;
    }
    // Look-alikes within a script too, and spaces of other widths.
    EXPECT_EQ(server::checkName("rnary").key, server::checkName("mary").key);
    EXPECT_EQ(server::checkName("a\xc2\xa0" "b").key, server::checkName("a b").key);
    EXPECT_EQ(server::checkName("Zo\xc3\xab").key, server::checkName("ZOE\xcc\x88").key);  // ë, and E + combining diaeresis
    EXPECT_NE(server::checkName("\xe6\x97\xa5\xe6\x9c\xac").key, server::checkName("\xe4\xb8\xad\xe5\x9b\xbd").key);
    // A name held from before, invisible characters and all, is keyed as
    // the name it shows.
    EXPECT_EQ(server::nameKey("a\xe2\x80\x8bnn"), ann);
    EXPECT_EQ(server::nameKey("ANN"), ann);
}

TEST(PlayerName, CharactersThatShowNothingOrTurnTheTextAreRefused) {
    struct Case {
        const char* name;
        const char* problem;  // a part of the reason; "" when it is a name
    };
    const Case cases[] = {
        {"Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m", ""},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe5\x90\x8d\xe5\x89\x8d", ""},
        {"a b", ""},
        {"a\xc2\xa0" "b", ""},                             // a no-break space between
        {"\xd8\xb3\xd8\xa7\xd8\xb1\xd8\xa7", ""},          // Arabic, right to left by itself
        {"a\xe2\x80\x8bnn", "invisible character (U+200B)"},    // zero-width space
        {"a\xe2\x80\x8dnn", "invisible character (U+200D)"},    // zero-width joiner
        {"\xef\xbb\xbf" "ann", "invisible character (U+FEFF)"},  // byte order mark
        {"a\xc2\xadnn", "invisible character (U+00AD)"},       // soft hyphen
        {"ann\xef\xb8\x8f", "invisible character (U+FE0F)"},   // variation selector
        {"\xe2\x80\xae" "nna", "direction of text (U+202E)"},  // right-to-left override
        {"ann\xe2\x80\x8f", "direction of text (U+200F)"},     // right-to-left mark
        {"\xe2\x81\xa6" "ann", "direction of text (U+2066)"},  // left-to-right isolate
        {"\xe3\x85\xa4", "invisible character (U+3164)"},      // Hangul filler alone
        {"\xe2\xa0\x80\xe2\xa0\x80", "shows nothing"},         // Braille blanks
        {"\xcc\x81", "shows nothing"},                         // a combining accent alone
        {"\xe3\x80\x80" "ann", "begins or ends with a space"},  // ideographic space
        {"ann\xc2\xa0", "begins or ends with a space"},
        {"\xe3\x80\x80", "begins or ends with a space"},
        {"a\xcd\xb8", "not assigned (U+0378)"},
        {" ann", "begins or ends with a space"},
        {"a\nb", "control character"},
        {"", "empty"},
    };
    for (const Case& c : cases) {
        const server::CheckedName checked = server::checkName(c.name);
        if (c.problem[0] == '\0') {
            EXPECT_EQ(checked.problem, "") << c.name;
            EXPECT_FALSE(checked.key.empty()) << c.name;
        } else {
            EXPECT_NE(checked.problem.find(c.problem), std::string::npos) << c.name << ": " << checked.problem;
            EXPECT_EQ(checked.key, "") << c.name;
        }
    }
}

}  // namespace
