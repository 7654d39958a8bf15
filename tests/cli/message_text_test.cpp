/*
 * Runs one table of raw texts through three message helpers: the bare escape, the quoted form that
 * also escapes quotes, and the excerpt that cuts long text.
 */
#include "cli/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageText, OutsideTextReachesTheTerminalAsPrintableEscapes) {
    struct Case {
        std::string text;
        std::string escaped;
        std::string quoted;
        // Members are initialised in order, so a row that gives three strings expects the excerpt
        // to equal the quoted text; only the two long rows differ.
        std::string excerpt = quoted;
    };
    // The row with a NUL byte passes its length, 8, because a plain C string would end at the NUL.
    const Case cases[] = {
        {"keys/run 1.txt", "keys/run 1.txt", "\"keys/run 1.txt\""},
        {"a\x1b[2Jb", "a\\x1b[2Jb", "\"a\\x1b[2Jb\""},
        {"tab\there\r\n", "tab\\there\\r\\x0a", "\"tab\\there\\r\\x0a\""},
        {"say \"hi\" \\o/", "say \"hi\" \\\\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {std::string("nul\0x\x7f\x9b\xff", 8), "nul\\x00x\\x7f\\x9b\\xff", "\"nul\\x00x\\x7f\\x9b\\xff\""},
        // A path is quoted whole; an excerpt of a script line is cut, never
        // splitting an escape.
        {std::string(61, 'a'), std::string(61, 'a'), "\"" + std::string(61, 'a') + "\"",
         "\"" + std::string(60, 'a') + "...\""},
        {std::string(59, 'a') + "\x1b\x1b", std::string(59, 'a') + "\\x1b\\x1b",
         "\"" + std::string(59, 'a') + "\\x1b\\x1b\"", "\"" + std::string(59, 'a') + "\\x1b...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(cli::escapeForMessage(c.text), c.escaped);
        EXPECT_EQ(cli::quoteForMessage(c.text), c.quoted);
        EXPECT_EQ(cli::quoteExcerpt(c.text), c.excerpt);
    }
}

}  // namespace
