/*
 * Checks the key script parser on text held in memory. A good script must give its read and code
 * pairs with badLine 0, and a bad one must give the number of its first bad line, counted from 1,
 * and a reason.
 */
#include "sim/key_script.h"

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::pair<long, int>>;

// Turns the events into pairs, which compare with == and print readably when a test fails.
Events eventsOf(const sim::KeyScript& script) {
    Events out;
    for (const auto& e : script.events) out.emplace_back(e.read, e.code);
    return out;
}

TEST(SimKeyScript, GoodScripts) {
    const std::pair<std::string, Events> cases[] = {
        {"", {}},
        {"25 13\n", {{25, 13}}},
        {"25 13", {{25, 13}}},
        {" \t25 \t 13\t \r\n", {{25, 13}}},
        {"1 0\r\n2 1\r\n", {{1, 0}, {2, 1}}},
        {"0025 0013\n", {{25, 13}}},
        {"999999999 2147483647\n", {{999999999, 2147483647}}},
        {"# a comment 1 2\n\n   \n\t \r\n  #x\n7 8\n", {{7, 8}}},
        // File order is kept; the backend orders events by read.
        {"5 1\n3 2\n5 3\n", {{5, 1}, {3, 2}, {5, 3}}},
        // Lines of up to 4096 characters, the line end not counted.
        {std::string(4096, '#') + "\r\n5 6\n", {{5, 6}}},
        {"5 6" + std::string(4093, ' '), {{5, 6}}},
    };
    for (const auto& [text, events] : cases) {
        // PrintToString shows line ends and control characters as escapes, so a failing case can
        // be recognised.
        SCOPED_TRACE(testing::PrintToString(text));
        sim::KeyScript script = sim::parseKeyScript(text);
        EXPECT_EQ(script.badLine, 0) << script.error;
        EXPECT_EQ(eventsOf(script), events);
    }
}

TEST(SimKeyScript, BadLinesAreNumbered) {
    // Blank and comment lines count too, which puts the bad line of the fourth-line case at 4. The
    // limits are tested one step outside: read 0 and 1000000000, code 2147483648, and 4097
    // characters, where "5 6" is padded with 4094 spaces.
    const std::pair<std::string, long> cases[] = {
        {"1", 1},
        {"1 2 3", 1},
        {"1 2 # trailing comment", 1},
        {"-1 2", 1},
        {"+1 2", 1},
        {"1 -2", 1},
        {"0 5", 1},
        {"1000000000 5", 1},
        {"1 2147483648", 1},
        {"1,2", 1},
        {"1\v2", 1},
        {"0x10 2", 1},
        {"1 2\r3 4\n", 1},   // a CR alone does not end a line
        {"1 2\r", 1},        // nor at the end of the file
        {"1 2\n\n# fine\n4 x\n5 5\n", 4},
        {"1 2\r\n3 4\r\n5 5 5\r\n", 3},
        {"1 2\n" + std::string(4097, '#') + "\n", 2},
        {"1 2\n5 6" + std::string(4094, ' ') + "\r\n", 2},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        sim::KeyScript script = sim::parseKeyScript(text);
        EXPECT_EQ(script.badLine, line);
        EXPECT_FALSE(script.error.empty());
        // The reason must fit on one line even when the bad script holds a stray CR.
        EXPECT_EQ(script.error.find('\n'), std::string::npos);
        EXPECT_EQ(script.error.find('\r'), std::string::npos);
    }
}

TEST(SimKeyScript, ReasonNamesTheField) {
    EXPECT_NE(sim::parseKeyScript("0 1").error.find("READ"), std::string::npos);
    EXPECT_NE(sim::parseKeyScript("1 2147483648").error.find("CODE"), std::string::npos);
    // The length limit holds for comment lines as well.
    EXPECT_EQ(sim::parseKeyScript(std::string(5000, '#')).error, "longer than 4096 characters");
}

}  // namespace
