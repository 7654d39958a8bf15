// The recording writer every program with a player writes through: the
// bytes of a whole recording, the check cadence, the ways a run ends and the
// signal handler's end line agreeing with the ordinary one.
#include "key_files/recording_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_files/key_script.h"
#include "state/digest.h"
#include "state/state.h"

namespace {

using key_files::Ending;
using key_files::RunEnd;

struct Written {
    std::string text;
    std::vector<std::string> calls;
    key_files::RecordingWriter writer{[this](const std::string& lines) {
        text += lines;
        calls.push_back(lines);
    }};
};

TEST(RecordingWriter, AWholeRecordingInItsBytes) {
    game = GameState{};
    const std::string digest = digestText(gameDigest());
    for (const auto& [began, lost] : {std::pair{true, false}, {true, true}, {false, false}, {false, true}}) {
        SCOPED_TRACE(std::string(began ? "the game in play had begun" : "the game in play had not begun") +
                     (lost ? ", a game was lost" : ""));
        Written w;
        w.writer.begin("9.9.9", 86400 + 3661, 42);
        w.writer.key(3, 13);
        for (std::int64_t tick = 1; tick <= 2500; ++tick) {
            if (tick == 1500) w.writer.key(4000, 6);
            w.writer.tickDone(tick);
        }
        EXPECT_TRUE(w.writer.end(7502, Ending{}, began, lost));
        EXPECT_EQ(w.text, "# Ten Lanes 9.9.9 recording, started 1970-01-02 01:01:01 UTC\n"
                          "# replay it with: tenlanes --replay FILE, or tenlanes-sim --keys FILE --frames\n"
                          "seed 42\n"
                          "3 13\n"
                          "check 1000 " + digest + "\n"
                          "4000 6\n"
                          "check 2000 " + digest + "\n" +
                          (began || !lost ? "" : "# a game of this run was lost: the last one lost is its score\n") +
                          (began ? "" : "# the game left in play had not begun its first wave\n") +
                          "end 7502 quit\n");
        // Each line is handed over whole, as soon as it is known.
        EXPECT_EQ(w.calls.size(), 6u);
        const key_files::KeyScript read = key_files::parseKeyScript(w.text);
        ASSERT_EQ(read.badLine, 0) << read.error;
        EXPECT_EQ(read.end->how, Ending{});
    }
}

// The quit tick's record is not the one a resumed run has there (it drops
// the quit key): no check line for it, even on a thousandth tick.
TEST(RecordingWriter, NoCheckLineForTheQuitTick) {
    game = GameState{};
    Written w;
    game.quitRequested = 1;
    w.writer.tickDone(1000);
    game.quitRequested = 0;
    w.writer.tickDone(999);
    w.writer.tickDone(1001);
    EXPECT_EQ(w.text, "");
    w.writer.tickDone(3000);
    EXPECT_EQ(w.text, key_files::checkLine(3000, gameDigest()));
}

// A read past the last the format holds writes nothing, and nothing after
// it either: the recording is whole up to there.
TEST(RecordingWriter, StopsWholeAtTheLastReadTheFormatHolds) {
    Written w;
    EXPECT_TRUE(w.writer.key(key_files::kMaxScriptRead, 13));
    EXPECT_FALSE(w.writer.full());
    EXPECT_FALSE(w.writer.key(key_files::kMaxScriptRead + 1, 6));
    EXPECT_TRUE(w.writer.full());
    game = GameState{};
    w.writer.tickDone(1000);
    EXPECT_FALSE(w.writer.end(key_files::kMaxScriptRead, Ending{}, true, false));
    EXPECT_EQ(w.text, "999999999 13\n");
}

TEST(RunEnd, EveryWayIsWrittenReadBackAndWrittenAlikeInASignalHandler) {
    const std::pair<Ending, std::string> cases[] = {
        {{RunEnd::Quit, {}}, "quit"},
        {{RunEnd::DefeatAndQuit, {}}, "defeat-and-quit"},
        {{RunEnd::HangUp, {}}, "hangup"},
        {{RunEnd::Signal, "SIGTERM"}, "signal SIGTERM"},
        {{RunEnd::Signal, "34"}, "signal 34"},
        {{RunEnd::Crash, "SIGSEGV"}, "crash SIGSEGV"},
    };
    for (const auto& [ending, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(key_files::howText(ending), text);
        const std::string line = key_files::endLine(2210, ending);
        EXPECT_EQ(line, "end 2210 " + text + "\n");
        char handler[64];
        const std::size_t n = key_files::writeEndLine(handler, sizeof handler, 2210, ending.way, ending.signal.c_str());
        EXPECT_EQ(std::string(handler, n), line);
        const key_files::KeyScript read = key_files::parseKeyScript(line);
        ASSERT_EQ(read.badLine, 0) << read.error;
        EXPECT_EQ(read.end->how, ending);
    }
}

// The quit key ends the run; right after a lost game, before the next one
// began, it is a defeat and quit.
TEST(RunEnd, QuittingAfterADefeat) {
    struct Case {
        bool gameBegan, lostAGame;
        RunEnd way;
    };
    const Case cases[] = {
        {true, false, RunEnd::Quit},
        {true, true, RunEnd::Quit},
        {false, false, RunEnd::Quit},
        {false, true, RunEnd::DefeatAndQuit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key_files::endingByQuitting(c.gameBegan, c.lostAGame), (Ending{c.way, {}}))
            << "began " << c.gameBegan << ", lost " << c.lostAGame;
}

}  // namespace
