/*
 * Pins down the text format for recorded key input from both sides: what the reader accepts, what
 * it refuses and with which words, and that lines produced by the writing functions read back
 * unchanged. A whole text goes through parseKeyScript, which yields either filled fields with
 * badLine 0, or a line number and a reason with those fields empty. The same rules are then driven
 * through readNextLine, where a LinesSoFar carries from one line to the next what the order rules
 * need. Both routes must stop at the same line for the same reason.
 */
#include "key_files/key_script.h"

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::pair<long, int>>;

// Flattens the events into pairs, in the order they were parsed, so that gtest can compare a whole
// list with a literal one and print both on a mismatch.
Events eventsOf(const key_files::KeyScript& script) {
    Events out;
    for (const auto& e : script.events) out.emplace_back(e.read, e.code);
    return out;
}

TEST(KeyScript, GoodScripts) {
    // Several cases sit exactly on a limit. 3 characters of "5 6" and 4093 spaces make 4096, the
    // longest line taken, and 4096 '#' before "\r\n" also pass because the CR belongs to the line
    // end. Leading zeros do not switch to octal: 0013 is 13.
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
        // PrintToString shows control characters as escapes, so a failing case that differs only
        // by a tab or a CR can be told apart in the trace.
        SCOPED_TRACE(testing::PrintToString(text));
        key_files::KeyScript script = key_files::parseKeyScript(text);
        EXPECT_EQ(script.badLine, 0) << script.error;
        EXPECT_EQ(eventsOf(script), events);
    }
}

TEST(KeyScript, BadLinesAreNumbered) {
    // These are the nearest misses of the accepted cases: 1000000000 and 2147483648 are each one
    // above the largest READ and CODE, and 4097 characters are one too many. Blank and comment
    // lines count towards the number, so in "1 2\n\n# fine\n4 x\n5 5\n" the bad line is 4, not 2.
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
        key_files::KeyScript script = key_files::parseKeyScript(text);
        EXPECT_EQ(script.badLine, line);
        EXPECT_FALSE(script.error.empty());
        // A reason has to stay on one line even when the refused text holds a CR, as "1 2\r3 4"
        // does.
        EXPECT_EQ(script.error.find('\n'), std::string::npos);
        EXPECT_EQ(script.error.find('\r'), std::string::npos);
    }
}

TEST(KeyScript, RecordingLines) {
    const std::string text =
        "# tenlanes 1.0.0 recording\n"
        "seed 4294967295\n"
        "1 6\n"
        "check 1000 0123456789abcdef\n"
        "1200 13\n"
        "check 2000 fedcba9876543210\n"
        "end 2210 signal SIGTERM\n"
        "# trailing comments are fine\n";
    key_files::KeyScript script = key_files::parseKeyScript(text);
    // Stops the test here on a refusal, because a refused script has no checks and no end, and the
    // lines below index and dereference them.
    ASSERT_EQ(script.badLine, 0) << script.error;
    EXPECT_EQ(eventsOf(script), (Events{{1, 6}, {1200, 13}}));
    // The largest 32-bit unsigned value, which a signed 32-bit field could not hold.
    EXPECT_EQ(script.seed, 4294967295u);
    ASSERT_EQ(script.checks.size(), 2u);
    EXPECT_EQ(script.checks[0].tick, 1000);
    EXPECT_EQ(script.checks[0].digest, 0x0123456789abcdefull);
    // This digest has its top bit set, so it reads back correctly only if all 64 bits are treated
    // as unsigned.
    EXPECT_EQ(script.checks[1].digest, 0xfedcba9876543210ull);
    ASSERT_TRUE(script.end.has_value());
    EXPECT_EQ(script.end->read, 2210);
    EXPECT_EQ(script.end->how, (key_files::Ending{key_files::RunEnd::Signal, "SIGTERM"}));

    for (const char* how : {"quit", "defeat-and-quit", "hangup", "crash SIGSEGV"}) {
        // An end line may carry read 0, while a key at read 0 is refused: a run can end before its
        // first read.
        key_files::KeyScript ended = key_files::parseKeyScript(std::string("end 0 ") + how);
        EXPECT_EQ(ended.badLine, 0) << how << ": " << ended.error;
        EXPECT_EQ(key_files::howText(ended.end->how), how);
    }
    // A script without a seed line is valid, and its seed is absent rather than 0, so callers can
    // tell the two apart.
    EXPECT_FALSE(key_files::parseKeyScript("5 13").seed.has_value());
}

TEST(KeyScript, BadRecordingLinesAreNamed) {
    const std::pair<std::string, std::string> cases[] = {
        {"seed", "expected seed N"},
        {"seed 1 2", "expected seed N"},
        {"seed -1", "not a whole number from 0 to 4294967295"},
        {"seed 4294967296", "not a whole number from 0 to 4294967295"},
        {"seed 1\nseed 1", "a second seed line"},
        {"check 1000", "expected check TICK DIGEST"},
        {"check 0 0123456789abcdef", "TICK is not a whole number"},
        {"check 1000 0123456789ABCDEF", "DIGEST is not 16 hex digits"},
        {"check 1000 0123456789abcde", "DIGEST is not 16 hex digits"},
        {"check 2000 0123456789abcdef\ncheck 1000 0123456789abcdef", "check ticks must increase"},
        {"end", "expected end READ HOW"},
        {"end 5", "HOW is not"},
        {"end 5 lost", "HOW is not quit, defeat-and-quit, hangup, signal NAME or crash NAME: \"end 5 lost\""},
        {"end 5 crash", "HOW is not"},
        {"end 5 hangup SIGHUP", "HOW is not"},
        {"end 5 signal", "HOW is not"},
        {"end 5 signal sigterm", "HOW is not"},
        {"end 5 quit now", "HOW is not"},
        {"9 13\nend 5 quit", "a key comes after the end, at read 9"},
        {"3 13\n7 13\n9 13\nend 5 quit", "a key comes after the end, at read 7:"},  // the first of them
        {"end 5 quit\n4 13", "nothing may follow the end line"},
        {"end 5 quit\nend 5 quit", "nothing may follow the end line"},
        {"seeds 1", "expected READ CODE, or a seed, check or end line"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        key_files::KeyScript script = key_files::parseKeyScript(text);
        EXPECT_NE(script.badLine, 0);
        // Matched as a substring, since most cases give only the telling part of a longer message.
        EXPECT_NE(script.error.find(reason), std::string::npos) << script.error;
        // One bad line empties the whole result: in "seed 1\nseed 1" the first seed was good, yet
        // it is not kept.
        EXPECT_TRUE(script.events.empty() && script.checks.empty() && !script.seed && !script.end);
    }
}

TEST(KeyScript, WrittenLinesReadBack) {
    std::string text = key_files::seedLine(77) + key_files::keyLine(3, 13) +
                       key_files::checkLine(1000, 0x00000000000000ffull) + key_files::keyLine(1001, 0);
    char end[64];
    // Returns the number of characters written, newline included: "end 1234 crash SIGSEGV\n" is
    // 23, which fits in 64 but not in the 10 tried below.
    const std::size_t n = key_files::writeEndLine(end, sizeof end, 1234, key_files::RunEnd::Crash, "SIGSEGV");
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::string(end, n), key_files::endLine(1234, {key_files::RunEnd::Crash, "SIGSEGV"}));
    // The call reuses the buffer that already holds the good line, and the append below still
    // takes n characters from it, so a refused write must leave the buffer untouched.
    EXPECT_EQ(key_files::writeEndLine(end, 10, 1234, key_files::RunEnd::Crash, "SIGSEGV"), 0u);  // too small: nothing
    text.append(end, n);
    key_files::KeyScript script = key_files::parseKeyScript(text);
    ASSERT_EQ(script.badLine, 0) << script.error;
    EXPECT_EQ(script.seed, 77u);
    EXPECT_EQ(eventsOf(script), (Events{{3, 13}, {1001, 0}}));
    EXPECT_EQ(script.checks.at(0).digest, 0xffull);
    EXPECT_EQ(script.end->read, 1234);
    // The digest is padded to 16 digits because the reader refuses any other length.
    EXPECT_EQ(key_files::checkLine(1000, 0xffull), "check 1000 00000000000000ff\n");
}

TEST(KeyScript, ReasonNamesTheField) {
    EXPECT_NE(key_files::parseKeyScript("0 1").error.find("READ"), std::string::npos);
    EXPECT_NE(key_files::parseKeyScript("1 2147483648").error.find("CODE"), std::string::npos);
    // The length limit holds for comment lines too, and this reason is compared whole: it does not
    // quote the overlong line.
    EXPECT_EQ(key_files::parseKeyScript(std::string(5000, '#')).error, "longer than 4096 characters");
}

// Lines read one at a time are taken or refused exactly as the whole text
// is, with the same reason, and a refused line leaves what was read as it was.
TEST(KeyScript, LinesOneAtATimeAsTheWholeText) {
    // No text here has more than one key past its end line, so the first such key and the highest
    // are the same and the two routes can be held to identical reasons.
    const std::string texts[] = {
        "# header\nseed 7\n5 6\ncheck 1000 0123456789abcdef\n9 13\nend 12 quit\n",
        "seed 1\nseed 2\n",
        "5 6\n3 2\nend 4 quit\n",
        "9 1\n5 6\nend 8 hangup\n",
        "5 6\nend 5 quit\n# fine after the end\n\n",
        "end 5 quit\n4 13\n",
        "end 5 quit\nend 5 quit\n",
        "check 2000 0123456789abcdef\ncheck 2000 0123456789abcdef\n",
        "check 2000 0123456789abcdef\ncheck 2001 0123456789abcdef\nseed x\n",
        "1 2\n" + std::string(4097, '#') + "\n",
        "seed 4294967295\n1 2147483648\n",
        "seeds 1\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const key_files::KeyScript whole = key_files::parseKeyScript(text);
        key_files::LinesSoFar sofar;
        long number = 0, badLine = 0;
        std::string reason;
        for (std::size_t start = 0; start < text.size() && badLine == 0;) {
            // Every text must finish with a newline. Without one, find gives npos, end + 1 wraps
            // round to 0 and the loop starts over from the first line.
            const std::size_t end = text.find('\n', start);
            const std::string_view line = std::string_view(text).substr(start, end - start);
            ++number;
            // readNextLine updates its argument in place, so a copy is taken first to compare with
            // after a refusal.
            const key_files::LinesSoFar before = sofar;
            reason = key_files::readNextLine(sofar, line);
            if (!reason.empty()) {
                badLine = number;
                EXPECT_EQ(sofar.seed, before.seed);
                EXPECT_EQ(sofar.lastCheck, before.lastCheck);
                EXPECT_EQ(sofar.lastKeyRead, before.lastKeyRead);
                EXPECT_EQ(sofar.ended, before.ended);
            }
            start = end + 1;
        }
        EXPECT_EQ(badLine, whole.badLine);
        EXPECT_EQ(reason, whole.error);
        if (whole.badLine == 0) {
            EXPECT_EQ(sofar.seed, whole.seed);
            EXPECT_EQ(sofar.ended, whole.end.has_value());
            // 0 can stand for "no check yet" because a check line with tick 0 is refused.
            EXPECT_EQ(sofar.lastCheck, whole.checks.empty() ? 0 : whole.checks.back().tick);
        }
    }
    // With several keys after the end, a whole file names the first of
    // them; lines read one at a time know only the highest read.
    key_files::LinesSoFar sofar;
    for (const char* line : {"9 1", "5 6", "12 1"}) ASSERT_EQ(key_files::readNextLine(sofar, line), "");
    // Reads 9 and 12 both lie past 8; the single lastKeyRead has moved on to 12, while the whole
    // text still has 9 to name.
    EXPECT_EQ(key_files::readNextLine(sofar, "end 8 hangup"),
              "a key comes after the end, at read 12: \"end 8 hangup\"");
    EXPECT_EQ(key_files::parseKeyScript("9 1\n5 6\n12 1\nend 8 hangup\n").error,
              "a key comes after the end, at read 9: \"end 8 hangup\"");
}

}  // namespace
