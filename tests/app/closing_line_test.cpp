#include "app/closing_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ClosingLine, AQuitGameSaysHowToGoOn) {
    const std::string summary = "You lasted 7 waves. Your best: 12.";
    EXPECT_EQ(app::closingLine(summary, "tenlanes --resume"),
              "You lasted 7 waves. Your best: 12. Go on with: tenlanes --resume");
    // A lost game, or one that cannot go on: the summary alone.
    EXPECT_EQ(app::closingLine(summary, std::nullopt), summary);
    // Nothing scored: no line at all.
    EXPECT_EQ(app::closingLine(std::nullopt, "tenlanes --resume"), std::nullopt);
    // A recorded run says how to send it to a server's table, on the same line.
    EXPECT_EQ(app::closingLine(summary, "tenlanes --resume", "tenlanes --submit"),
              "You lasted 7 waves. Your best: 12. Go on with: tenlanes --resume (or --submit)");
    // That fits 80 columns with scores of two digits.
    EXPECT_LE(app::closingLine("You lasted 99 waves. Your best: 99.", "tenlanes --resume", "tenlanes --submit")->size(),
              80u);
    EXPECT_EQ(app::closingLine(summary, std::nullopt, "tenlanes --submit 'my game.keys'"),
              "You lasted 7 waves. Your best: 12. Submit it: tenlanes --submit 'my game.keys'");
    EXPECT_EQ(app::closingLine(std::nullopt, std::nullopt, "tenlanes --submit"), std::nullopt);
}

// A game shared as it was played says where it is watched, after whatever
// else the line says.
TEST(ClosingLine, ASharedGameSaysWhereItIsWatched) {
    const std::string summary = "You lasted 7 waves. Your best: 12.";
    const std::string at = "http://h/games/7";
    EXPECT_EQ(app::closingLine(summary, std::nullopt, std::nullopt, at),
              "You lasted 7 waves. Your best: 12. Watch it at http://h/games/7");
    EXPECT_EQ(app::closingLine(summary, "tenlanes --resume", std::nullopt, at),
              "You lasted 7 waves. Your best: 12. Go on with: tenlanes --resume; watch it at http://h/games/7");
    EXPECT_EQ(app::closingLine(summary, std::nullopt, "tenlanes --submit a.keys", at),
              "You lasted 7 waves. Your best: 12. Submit it: tenlanes --submit a.keys; watch it at http://h/games/7");
    // Nothing scored, and still watched there.
    EXPECT_EQ(app::closingLine(std::nullopt, std::nullopt, std::nullopt, at), "Watch it at http://h/games/7");
}

// A recording elsewhere is named so that the line can be pasted into a
// shell; a control character in it is shown as an escape, never sent.
TEST(ClosingLine, TheResumeCommandNamesARecordingOutsideTheFolder) {
    struct Case {
        bool inFolder;
        const char* path;
        const char* command;
    };
    const Case cases[] = {
        {true, "/home/a/.local/state/tenlanes/recordings/2026-12-16T041136Z.keys", "tenlanes --resume"},
        {false, "/tmp/game.keys", "tenlanes --resume /tmp/game.keys"},
        {false, "my game.keys", "tenlanes --resume 'my game.keys'"},
        {false, "it's.keys", "tenlanes --resume 'it'\\''s.keys'"},
        {false, "$(rm -rf ~).keys", "tenlanes --resume '$(rm -rf ~).keys'"},
        {false, "bell\a.keys", "tenlanes --resume 'bell\\x07.keys'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::resumeCommand("tenlanes", c.inFolder, c.path), c.command) << c.path;
        // The same file is submitted by the same words.
        std::string submit = c.command;
        submit.replace(0, std::string("tenlanes --resume").size(), "tenlanes --submit");
        EXPECT_EQ(app::submitCommand("tenlanes", c.inFolder, c.path), submit) << c.path;
    }
}

// A game started by its path (tools/play.sh) is gone on with by that path:
// a bare "tenlanes" may not be on the PATH at all.
TEST(ClosingLine, TheResumeCommandNamesTheProgramAsItWasStarted) {
    struct Case {
        const char* program;
        const char* command;
    };
    const Case cases[] = {
        {"tenlanes", "tenlanes --resume"},
        {"", "tenlanes --resume"},
        {"/work/build/play/src/app/tenlanes", "/work/build/play/src/app/tenlanes --resume"},
        {"./my build/tenlanes", "'./my build/tenlanes' --resume"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::resumeCommand(c.program, true, "/x.keys"), c.command) << c.program;
}

}  // namespace
