// Replays in this process, as the server's replay child makes them, and the
// one line that carries a verdict back to the server, which must never take
// a line it cannot read for an accepted game.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "server/verify.h"

namespace {

// Binary mode keeps the line ends as they are stored, which matters to a test that changes them.
std::string readRecording(const char* name) {
    std::ifstream in(std::string(TENLANES_RECORDINGS_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Verdict, TheSameGameWithOtherCommentsAndLineEndsHasTheSameHash) {
    const std::string walls = readRecording("walls.keys");
    const server::Verdict plain = server::verifyRecording(walls);
    ASSERT_TRUE(plain.accepted) << plain.reason;
    std::string crlf = "# another comment\r\n";
    // With the comment line above and a carriage return before each line feed, the bytes differ
    // but the keys played do not. The hash must therefore come from the game and not from the
    // file's text.
    for (char c : walls) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const server::Verdict other = server::verifyRecording(crlf);
    ASSERT_TRUE(other.accepted) << other.reason;
    EXPECT_EQ(other.gameHash, plain.gameHash);
    EXPECT_EQ(other.waves, plain.waves);
    // Without this a hash that is the same for all games would pass.
    EXPECT_NE(server::verifyRecording(readRecording("every-kind.keys")).gameHash, plain.gameHash);
}

TEST(Verdict, LinesRoundTripAndUnreadableLinesAreRefusals) {
    server::Verdict v;
    v.accepted = true;
    v.waves = 12;
    // The largest 32-bit value: it comes back whole only if the seed is read as unsigned.
    v.seed = 4294967295u;
    v.ticks = 123456;
    v.gameHash = std::string(64, 'a');
    const server::Verdict back = server::parseVerdictLine(server::verdictLine(v));
    EXPECT_TRUE(back.accepted);
    EXPECT_EQ(back.waves, 12);
    EXPECT_EQ(back.seed, 4294967295u);
    EXPECT_EQ(back.ticks, 123456);
    EXPECT_EQ(back.gameHash, v.gameHash);

    server::Verdict refused;
    // The line feed would cut the verdict in two, so it travels as a blank.
    refused.reason = "line 2: bad line\nsecond line";
    const server::Verdict r = server::parseVerdictLine(server::verdictLine(refused));
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.reason, "line 2: bad line second line");

    const std::string hash(64, 'a');
    // Most of these differ from a good line in one place: a field missing, a hash too short, a
    // negative count, a word for a number, a second number one past 4294967295, or the first word
    // in capitals.
    for (const std::string& bad : std::vector<std::string>{"", "accepted", "accepted 1 2 3", "accepted 1 2 3 abc",
                                   "accepted -1 2 3 " + hash, "accepted 1 4294967296 3 " + hash,
                                   "accepted x 2 3 " + hash, "ACCEPTED 1 2 3 " + hash})
        EXPECT_FALSE(server::parseVerdictLine(bad).accepted) << bad;
}

}  // namespace
