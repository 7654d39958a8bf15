// Replays in this process, as the server's replay child makes them, and the
// one line that carries a verdict back to the server, which must never take
// a line it cannot read for an accepted game.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "server/sha256.h"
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

// The waves the defeat message on the replay's last picture says the lost
// game lasted: "You Lost! You Lasted N waves." on the screen's row 9.
std::optional<int> wavesTheMessageSays() {
    const std::string row = platform::headless::rowText(9);
    const std::string words = "You Lost! You Lasted ";
    const auto at = row.find(words);
    if (at == std::string::npos) return std::nullopt;
    return std::stoi(row.substr(at + words.size()));
}

// The read the replay of `recording` would have made next: where it ended.
long readItEndedAt(const std::string& recording) {
    long last = 0;
    server::verifyRecording(recording, [&](platform::ReadKind, int, std::int64_t read) { last = read; });
    return last + 1;
}

// A recording can end while a game is being lost: its lives gone, its
// message waiting for a key (the player quit there or closed the window, or
// the recording ends there). The game lost scores the waves it lasted, not
// the new game's first, and the story ends with it. With no keys, seed 1
// loses a game in a few thousand ticks of one read each, and a key at the
// message's read takes the message away.
TEST(Verdict, AGameBeingLostAsTheRecordingEndsScoresTheWavesItLasted) {
    const std::string seed = "seed 1\n";
    const long message = readItEndedAt(seed);
    const std::optional<int> lasted = wavesTheMessageSays();
    ASSERT_TRUE(lasted);
    ASSERT_GT(*lasted, 1) << "the first game must last longer than the next game's first wave";
    const std::string answered = seed + std::to_string(message) + " 5\n";
    const long nextMessage = readItEndedAt(answered);
    const std::optional<int> nextLasted = wavesTheMessageSays();
    ASSERT_TRUE(nextLasted);
    ASSERT_GT(nextMessage, message + 300);
    const auto endAt = [](long read) { return "end " + std::to_string(read) + " quit\n"; };

    const struct {
        const char* what;
        std::string recording;
        int waves;
        server::WaveEnd lastRowEnded;
    } cases[] = {
        {"ends in the message, no key to come", seed, *lasted, server::WaveEnd::Lost},
        {"quit at the message, its read never made", seed + endAt(message - 1), *lasted, server::WaveEnd::Lost},
        {"ends at the losing tick's own read", seed + endAt(message - 2), *lasted, server::WaveEnd::Lost},
        {"ends just after the message's key", answered + endAt(message), *lasted, server::WaveEnd::Lost},
        {"ends in the next game's countdown", answered + endAt(message + 100), *lasted, server::WaveEnd::Lost},
        {"ends in the next game's first wave", answered + endAt(message + 400), 1, server::WaveEnd::Playing},
        {"ends in the next game's message", answered, *nextLasted, server::WaveEnd::Lost},
        {"quit at the next game's message", answered + endAt(nextMessage - 1), *nextLasted, server::WaveEnd::Lost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const server::Verdict v = server::verifyRecording(c.recording);
        ASSERT_TRUE(v.accepted) << v.reason;
        EXPECT_EQ(v.waves, c.waves);
        // The story is the scoring game's, from its first wave to the one it
        // was lost in or stands in.
        const auto& rows = v.story.rows;
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().first, 1);
        EXPECT_EQ(rows.front().start.lives, 30);
        EXPECT_EQ(rows.back().last, c.waves);
        EXPECT_EQ(rows.back().ended, c.lastRowEnded);
        if (c.lastRowEnded == server::WaveEnd::Lost) {
            EXPECT_LE(rows.back().end.lives, 0);
        }
    }
    // A restless player's key script, which ends the same way after games
    // lost before.
    std::ifstream in(std::string(TENLANES_SOURCE_DIR) + "/tests/key_scripts/restless_1.keys", std::ios::binary);
    std::stringstream restless;
    restless << in.rdbuf();
    const server::Verdict v = server::verifyRecording(restless.str());
    ASSERT_TRUE(v.accepted) << v.reason;
    ASSERT_TRUE(wavesTheMessageSays());
    EXPECT_EQ(v.waves, *wavesTheMessageSays());
    ASSERT_FALSE(v.story.rows.empty());
    EXPECT_EQ(v.story.rows.back().last, v.waves);
    EXPECT_EQ(v.story.rows.back().ended, server::WaveEnd::Lost);
}

}  // namespace
