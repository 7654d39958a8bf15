// The server's checks on player text: names, tokens, queries, and the text it
// writes into JSON and HTML.
#include <gtest/gtest.h>

#include "server/text.h"

namespace {

// nameProblem returns the reason a name is refused, and an empty string for a good one. Length is
// counted in characters, not bytes: 24 two-byte characters are 48 bytes and pass, while 25 ASCII
// letters fail.
TEST(ServerText, NamesAreOneToTwentyFourPrintableCharactersOfUtf8) {
    struct Case {
        const char* name;
        bool good;
    };
    const Case cases[] = {
        {"ann", true},
        {"<script>alert(1)</script>", false},  // 25 characters
        {"<b>x</b>", true},                    // shown escaped, never refused
        {"Zoë Ångström", true},
        {"日本語の名前", true},
        {"abcdefghijklmnopqrstuvwx", true},   // 24
        {"abcdefghijklmnopqrstuvwxy", false},  // 25
        {"ééééééééééééééééééééééé\xc3\xa9", true},  // 24 two-byte characters
        {"", false},
        {" ann", false},
        {"ann ", false},
        {"a\tb", false},
        {"a\nb", false},
        {"a\x1b[31mb", false},
        {"a\x7f", false},
        {"a\xc2\x9b", false},       // C1 control
        {"a\xe2\x80\xa8", false},   // line separator
        {"a\xff", false},           // not UTF-8
        {"a\xc0\xaf", false},       // overlong
        {"a\xed\xa0\x80", false},   // surrogate
        {"a\xe2\x82", false},       // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(server::nameProblem(c.name).empty(), c.good) << c.name;
}

TEST(ServerText, JsonAndHtmlEscapeEverythingThatCouldAct) {
    EXPECT_EQ(server::jsonString("a\"b\\c\n\x01<&>é"), "\"a\\\"b\\\\c\\n\\u0001\\u003c\\u0026\\u003eé\"");
    EXPECT_EQ(server::htmlEscape("<a href=\"x\" onclick='y'>&"),
              "&lt;a href=&quot;x&quot; onclick=&#39;y&#39;&gt;&amp;");
}

TEST(ServerText, QueriesDecodeAndBadEscapesAreRefused) {
    // A plus is a space and %2B a plus. The empty pair between the two & signs does no harm, and a
    // name with nothing after its = is kept with an empty value.
    const auto q = server::parseQuery("name=Zo%C3%AB+A&seed=12&&empty=&name2=%2B");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->at("name"), "Zoë A");
    EXPECT_EQ(q->at("seed"), "12");
    EXPECT_EQ(q->at("empty"), "");
    EXPECT_EQ(q->at("name2"), "+");
    // One bad escape refuses the whole query, not just its own pair; the last case has it in the
    // name rather than the value.
    for (const char* bad : {"name=%", "name=%4", "name=%zz", "%g0=1"}) EXPECT_FALSE(server::parseQuery(bad)) << bad;
}

TEST(ServerText, TokensAre32LowercaseHexDigitsAfterBearer) {
    // The result is the token without its scheme. The match is exact: the scheme's capital, a
    // single space, and neither 31 nor 33 digits.
    EXPECT_EQ(server::bearerToken("Bearer 0123456789abcdef0123456789abcdef"), "0123456789abcdef0123456789abcdef");
    for (const char* bad : {"", "Bearer ", "bearer 0123456789abcdef0123456789abcdef",
                            "Bearer 0123456789ABCDEF0123456789abcdef", "Bearer 0123456789abcdef0123456789abcde",
                            "Bearer 0123456789abcdef0123456789abcdef0", "Basic 0123456789abcdef0123456789abcdef",
                            "Bearer  0123456789abcdef0123456789abcdef"})
        EXPECT_FALSE(server::bearerToken(bad)) << bad;
}

TEST(ServerText, ALiveGamesLinePassesUnchangedAsAnEventsText) {
    // Unlike a name, a line may be empty or hold a tab. The case with a NUL gives its length, 5,
    // because a view made from the bare literal would end at the NUL and hold only the good text
    // before it.
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},
        {"# Ten Lanes 1.0.0 recording, started 2026-12-16 04:37:53 UTC", true},
        {"5\t6", true},
        {"# Zoë", true},
        {"# a\rb", false},        // a CR ends an event's line
        {"# a\nb", false},
        {std::string_view("# a\0b", 5), false},
        {"# \x1b[31m", false},
        {"# \x7f", false},
        {"# \xff", false},        // not UTF-8
        {"# \xc3", false},        // cut short
        {"# \xed\xa0\x80", false},  // a surrogate
    };
    for (const auto& [line, good] : cases) EXPECT_EQ(server::lineTextProblem(line).empty(), good) << testing::PrintToString(std::string(line));
}

}  // namespace
