// Replays in this process, as the server's replay child makes them, and the
// one line that carries a verdict back to the server, which must never take
// a line it cannot read for an accepted game.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "server/sha256.h"
#include "server/verify.h"

namespace {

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
    for (char c : walls) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const server::Verdict other = server::verifyRecording(crlf);
    ASSERT_TRUE(other.accepted) << other.reason;
    EXPECT_EQ(other.gameHash, plain.gameHash);
    EXPECT_EQ(other.waves, plain.waves);
    EXPECT_NE(server::verifyRecording(readRecording("every-kind.keys")).gameHash, plain.gameHash);
}

// The hash names a game in every table already kept: the published test
// vectors, a message that ends where a block does, and one of many blocks.
TEST(Sha256, GivesTheStandardDigests) {
    const struct {
        std::string bytes;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(server::sha256Hex(c.bytes), c.hex) << c.bytes.size() << " bytes";
}

// A game's hash is what the tables already hold for it: the same game sent
// again must be found, whatever computes the hash.
TEST(Verdict, AGamesHashIsTheOneItsTableHolds) {
    const server::Verdict walls = server::verifyRecording(readRecording("walls.keys"));
    ASSERT_TRUE(walls.accepted) << walls.reason;
    EXPECT_EQ(walls.gameHash, "7f9458edcfd7f69186e2fe1ccb716dbfada35aac3b66cc75438768ad526c3546");
}

TEST(Verdict, LinesRoundTripAndUnreadableLinesAreRefusals) {
    server::Verdict v;
    v.accepted = true;
    v.waves = 12;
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
    refused.reason = "line 2: bad line\nsecond line";
    const server::Verdict r = server::parseVerdictLine(server::verdictLine(refused));
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.reason, "line 2: bad line second line");

    const std::string hash(64, 'a');
    for (const std::string& bad : std::vector<std::string>{"", "accepted", "accepted 1 2 3", "accepted 1 2 3 abc",
                                   "accepted -1 2 3 " + hash, "accepted 1 4294967296 3 " + hash,
                                   "accepted x 2 3 " + hash, "ACCEPTED 1 2 3 " + hash})
        EXPECT_FALSE(server::parseVerdictLine(bad).accepted) << bad;
}

}  // namespace
