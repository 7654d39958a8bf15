// What makes two recordings one game: the replay's acts, whatever a client
// changed around them; and what the server keeps of a recording. Replays in
// this process, as the server's replay child makes them.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/main_loop.h"
#include "game/purchase.h"
#include "key_files/key_script.h"
#include "platform/key_codes.h"
#include "state/digest.h"
#include "state/state.h"
#include "server/game_played.h"
#include "server/kept_recording.h"
#include "server/verify.h"

// A namespace of its own: the test programs are built six files to a unit.
namespace game_identity_test {

std::string recordingNamed(const char* name) {
    std::ifstream in(std::string(TENLANES_RECORDINGS_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string joined(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// The lines but those `drop` says, and the end line's read moved by `endBy`.
std::string edited(const std::string& text, const std::function<bool(const std::string&)>& drop, long endBy = 0) {
    std::vector<std::string> out;
    for (const std::string& line : linesOf(text)) {
        if (drop(line)) continue;
        if (endBy != 0 && line.starts_with("end ")) {
            const auto space = line.find(' ', 4);
            out.push_back("end " + std::to_string(std::stol(line.substr(4, space - 4)) + endBy) + line.substr(space));
            continue;
        }
        out.push_back(line);
    }
    return joined(out);
}

// A read before the end that no key of the recording comes to.
long freeRead(const std::string& text, long after) {
    std::set<long> taken;
    for (const auto& e : key_files::parseKeyScript(text).events) taken.insert(e.read);
    for (long read = after;; ++read)
        if (!taken.contains(read)) return read;
}

// `line` put in right after the seed line.
std::string withLineAfterSeed(const std::string& text, const std::string& line) {
    std::vector<std::string> out;
    for (const std::string& l : linesOf(text)) {
        out.push_back(l);
        if (l.starts_with("seed ")) out.push_back(line);
    }
    return joined(out);
}

server::Verdict replayed(const std::string& text) {
    server::Verdict v = server::verifyRecording(text);
    EXPECT_TRUE(v.accepted) << v.reason;
    return v;
}

TEST(GameIdentity, RecordingsThatGiveTheSameGameAreOneGame) {
    const std::string walls = recordingNamed("walls.keys");
    const server::Verdict base = replayed(walls);
    ASSERT_FALSE(base.acts.empty());
    const std::string identity = base.played().identity();
    const long free = freeRead(walls, 30);
    const long freeLater = freeRead(walls, free + 1);
    std::string padding;
    while (padding.size() < (1 << 20)) padding += "# " + std::string(98, 'x') + "\n";
    struct Case {
        const char* what;
        std::string recording;
    };
    const Case cases[] = {
        {"a key the game ignores", withLineAfterSeed(walls, std::to_string(free) + " 999999")},
        // The speed is in the record, so its check lines go too.
        {"keys for the speed",
         withLineAfterSeed(withLineAfterSeed(edited(walls, [](const std::string& l) { return l.starts_with("check "); }),
                                             std::to_string(free) + " 10"),
                           std::to_string(freeLater) + " 11")},
        {"comments and blank lines", withLineAfterSeed(walls, "\n" + padding + "\n   \t")},
        {"CR LF line ends", joined(linesOf(walls), "\r\n")},
        {"check lines dropped", edited(walls, [](const std::string& l) { return l.starts_with("check "); })},
        {"blanks and leading zeros", withLineAfterSeed(edited(walls, [](const std::string&) { return false; }),
                                                       "  0" + std::to_string(free) + "\t 0999999  ")},
        {"the end moved later", edited(walls, [](const std::string&) { return false; }, 40)},
        {"the end dropped", edited(walls, [](const std::string& l) { return l.starts_with("end "); })},
    };
    for (const Case& c : cases) {
        const server::Verdict v = replayed(c.recording);
        EXPECT_EQ(v.played().identity(), identity) << c.what;
        EXPECT_EQ(v.acts, base.acts) << c.what;
    }
    // A key that does something is another game; so is another seed.
    const server::Verdict picked = replayed(withLineAfterSeed(
        edited(walls, [](const std::string& l) { return l.starts_with("check "); }), std::to_string(free) + " 6"));
    EXPECT_NE(picked.played().identity(), identity);
    server::GamePlayed otherSeed = base.played();
    ++otherSeed.seed;
    EXPECT_NE(otherSeed.identity(), identity);
    EXPECT_NE(replayed(recordingNamed("every-kind.keys")).played().identity(), identity);
}

// What a key does to the whole record, tried on a copy of it: whether it
// changes it (the speed aside) or ends a placement.
bool changesTheRecord(platform::ReadKind kind, int key) {
    const GameState saved = game;
    const auto digest = [] {
        const int delay = game.delayMs;
        game.delayMs = 0;
        const std::uint64_t d = gameDigest();
        game.delayMs = delay;
        return d;
    };
    const std::uint64_t before = digest();
    bool ends = false;
    if (kind == platform::ReadKind::Tick)
        handleSelectionKey(key);
    else
        ends = actOnPlacementKey(key) == PassEnd::Last;
    const bool changed = ends || digest() != before;
    game = saved;
    return changed;
}

TEST(GameIdentity, AnActIsWhatTheGamesHandlerChangesAndTheRecordIsLeftAsItWas) {
    // Every key, at every read of two recordings that is a tick's or a
    // placement pass's: the act the replay takes is there exactly when the
    // game's handler would change the record (but for the build key in
    // play, which always acts, and the quit key, which ends the run).
    std::vector<int> codes;
    for (int code = 0; code <= 20; ++code) codes.push_back(code);
    codes.push_back(999999);
    int tried = 0;
    for (const char* name : {"walls.keys", "every-kind.keys"}) {
        const server::Verdict v = server::verifyRecording(
            recordingNamed(name), [&](platform::ReadKind kind, int, std::int64_t read) {
                if (kind == platform::ReadKind::Waiting || read % 101 != 0) return;
                for (int code : codes) {
                    if (kind == platform::ReadKind::Tick &&
                        (code == platform::key::Build || code == platform::key::Quit))
                        continue;
                    const std::uint64_t before = gameDigest();
                    const bool acts = server::actAt(kind, code, read).has_value();
                    ASSERT_EQ(gameDigest(), before) << name << " read " << read << " key " << code;
                    if (kind == platform::ReadKind::Pass && code == platform::key::Build) {
                        EXPECT_EQ(acts, canPlaceAtCursor());
                        continue;
                    }
                    EXPECT_EQ(acts, changesTheRecord(kind, code)) << name << " read " << read << " key " << code;
                    ++tried;
                }
            });
        EXPECT_TRUE(v.accepted) << v.reason;
    }
    EXPECT_GT(tried, 500);
}

TEST(GameIdentity, AGameCutShortIsThePrefixOfTheWholeAndItsAnchorsAreTheWholesPrefixes) {
    for (const char* name : {"walls.keys", "every-kind.keys"}) {
        const std::string whole = recordingNamed(name);
        const server::GamePlayed all = replayed(whole).played();
        // The first half of its key lines, with no end: where --resume would go on from.
        std::vector<std::string> half;
        int keys = 0;
        const int keyLines = static_cast<int>(key_files::parseKeyScript(whole).events.size());
        for (const std::string& line : linesOf(whole)) {
            if (!line.empty() && line[0] >= '0' && line[0] <= '9' && ++keys > keyLines / 2) break;
            if (!line.starts_with("check ")) half.push_back(line);
        }
        const server::GamePlayed cut = replayed(joined(half)).played();
        ASSERT_GE(static_cast<std::int64_t>(cut.acts.size()), server::kMinClaimedActs) << name;
        ASSERT_LT(cut.acts.size(), all.acts.size()) << name;
        const auto n = static_cast<std::int64_t>(cut.acts.size());
        EXPECT_EQ(all.prefixes({n}).front(), cut.identity()) << name;
        EXPECT_NE(all.prefixes({n - 1}).front(), cut.identity()) << name;
        // The cut game's anchor is among those the whole looks up by.
        const auto anchor = cut.anchor();
        ASSERT_TRUE(anchor);
        bool found = false;
        for (const server::Anchor& a : all.anchorsWithin()) found |= a.level == anchor->level && a.hash == anchor->hash;
        EXPECT_TRUE(found) << name;
    }
}

TEST(GameIdentity, ActsRoundTripThroughTheVerdictAndUnreadableOnesAreRefusals) {
    const server::Verdict v = replayed(recordingNamed("every-kind.keys"));
    const server::Verdict back = server::parseVerdictLine(server::verdictLine(v));
    ASSERT_TRUE(back.accepted);
    EXPECT_EQ(back.acts, v.acts);
    const std::string line = server::verdictLine(v);
    const std::string head = line.substr(0, line.find('\n') + 1);
    for (const std::string& bad : {std::string("1 s 0123"), std::string("0 s 0123456789abcdef"),
                                   std::string("2 x 0123456789abcdef"), std::string("5 s 0123456789abcdeg")})
        EXPECT_FALSE(server::parseVerdictLine(head + bad + "\n").accepted) << bad;
    // Acts come in the order of their reads.
    EXPECT_FALSE(server::parseVerdictLine(head + "5 s 0123456789abcdef\n5 p 0123456789abcdef\n").accepted);
}

TEST(KeptRecording, KeepsTheLinesTheGameNeedsAndReplaysToTheSameGame) {
    const std::string walls = recordingNamed("walls.keys");
    const std::string padded = "# Ten Lanes 1.0.0 recording, started 2026-12-16 04:37:53 UTC\r\n" +
                               withLineAfterSeed(joined(linesOf(walls), "\r\n"),
                                                 "# " + std::string(4000, 'x') + "\r\n\r\n  0031\t 0999999  ");
    const std::string kept = server::keptRecording(padded);
    const std::vector<std::string> lines = linesOf(kept);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "# Ten Lanes 1.0.0 recording, started 2026-12-16 04:37:53 UTC");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i].substr(0, 1), "#") << lines[i];
    EXPECT_EQ(kept.find('\r'), std::string::npos);
    EXPECT_NE(kept.find("\n31 999999\n"), std::string::npos);
    EXPECT_LT(kept.size(), walls.size());
    EXPECT_EQ(replayed(kept).played().identity(), replayed(padded).played().identity());
    EXPECT_EQ(replayed(kept).waves, replayed(padded).waves);
    // A recording the game's writer made keeps all but its second comment line.
    std::vector<std::string> expected = linesOf(walls);
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(server::keptRecording(walls), joined(expected));
}

}  // namespace game_identity_test
