// The program's screens as the player reads them, drawn onto the headless
// screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/terminal.h"
#include "screens/hint_line.h"
#include "screens/notices.h"
#include "screens/pause_panel.h"
#include "state/colour_pairs.h"

namespace {

namespace headless = platform::headless;

std::string textAt(int row, int col, int width) { return headless::rowText(row).substr(col, width); }

TEST(PausePanel, StandsInTheMiddleOfTheBattlefield) {
    headless::reset();
    screens::drawPausePanel();
    const std::vector<std::string> panel = {
        "########################",
        "#        Paused        #",
        "#                      #",
        "#   p   go on          #",
        "#   ?   help           #",
        "#   q   quit           #",
        "########################",
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(textAt(7 + i, 8, 24), panel[i]) << "row " << 7 + i;
    // Nothing outside it is touched.
    EXPECT_EQ(textAt(7, 0, 8), std::string(8, ' '));
    EXPECT_EQ(textAt(14, 0, 80), std::string(80, ' '));
    // Its frame and blank in the panels' green, the word Paused in bold.
    EXPECT_EQ(headless::cellAt(7, 8).pair, kPairGreen);
    EXPECT_EQ(headless::cellAt(9, 10).pair, kPairGreen);
    EXPECT_TRUE(headless::cellAt(8, 17).bold);
    EXPECT_FALSE(headless::cellAt(10, 12).bold);
}

// A shared game's pause panel is the same box, and the bottom row says where
// the game is watched, in bold from its start; the words shorten where the
// row has no room for them, and an address too long for the row is not cut.
TEST(PausePanel, ASharedGameSaysWhereItIsWatchedUnderIt) {
    const std::string local = "http://127.0.0.1:8080/live/0123456789abcdef";  // 43 characters
    struct Case {
        std::string address, bottom;
    };
    const Case cases[] = {
        {local, "Watch this game as it is played at " + local},
        {std::string(45, 'h'), "Watch this game as it is played at " + std::string(45, 'h')},
        {std::string(46, 'h'), "Watch it at " + std::string(46, 'h')},
        {std::string(69, 'h'), std::string(69, 'h')},
        {std::string(80, 'h'), std::string(80, 'h')},
        {std::string(81, 'h'), ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        headless::reset();
        platform::putText(24, 0, std::string(80, 'x'));
        screens::drawPausePanel(c.address);
        EXPECT_EQ(screens::watchedAtLine(c.address), c.bottom);
        const std::string bottom = c.bottom.empty() ? std::string(80, 'x') : c.bottom + std::string(80 - c.bottom.size(), ' ');
        EXPECT_EQ(headless::rowText(24), bottom) << c.address;
        EXPECT_EQ(headless::cellAt(24, 0).bold, !c.bottom.empty()) << c.address;
        EXPECT_EQ(textAt(7, 8, 24), std::string(24, '#'));
        EXPECT_EQ(textAt(8, 8, 24), "#        Paused        #");
        EXPECT_EQ(textAt(14, 0, 80), std::string(80, ' '));
        EXPECT_EQ(headless::rowText(23), std::string(80, ' '));
    }
}

// The notices over the bottom row while a recording is watched: the whole
// row in bold from its start, blank after the words.
TEST(Notices, WatchingARecordingTheBottomRowSpeaks) {
    struct Case {
        void (*draw)();
        std::string text;
    };
    for (const Case& c : {Case{screens::drawReplayPaused, "Replay paused: Space goes on, q stops."},
                          Case{screens::drawEndOfRecording, "End of the recording: any key closes it."}}) {
        headless::reset();
        platform::putText(24, 0, std::string(80, 'x'));
        c.draw();
        EXPECT_EQ(headless::rowText(24), c.text + std::string(80 - c.text.size(), ' '));
        EXPECT_TRUE(headless::cellAt(24, 0).bold);
        EXPECT_EQ(headless::rowText(23), std::string(80, ' '));
    }
}

TEST(Notices, CatchingUpStandsAloneOnABlankScreen) {
    headless::reset();
    platform::putText(5, 5, "left over");
    screens::drawCatchingUp(4096, 999999999);
    EXPECT_EQ(headless::rowText(0).substr(0, 44), "Ten Lanes: catching up with the recording...");
    EXPECT_EQ(headless::rowText(1).substr(0, 36), "Read 4096 of 999999999. q stops.    ");
    EXPECT_EQ(headless::rowText(5), std::string(80, ' '));
}

// The too-small notice breaks between words at the terminal's width; a word
// longer than a line runs on.
TEST(Notices, TooSmallFitsTheTerminalItIsShownIn) {
    struct Case {
        int cols, rows;
        std::vector<std::string> lines;
        int rowsNeeded = platform::kScreenRows;
    };
    const Case cases[] = {
        {80, 24, {"Ten Lanes needs 80 x 25; this terminal is 80 x 24.", "Make the window larger, or press q to quit."}},
        // A terminal, which plays without the help line.
        {80, 23, {"Ten Lanes needs 80 x 24; this terminal is 80 x 23.", "Make the window larger, or press q to quit."},
         platform::kScreenRows - 1},
        {40, 25,
         {"Ten Lanes needs 80 x 25; this terminal", "is 40 x 25.", "Make the window larger, or press q to", "quit."}},
        {6, 10,
         {"Ten", "Lanes", "needs", "80 x", "25;", "this", "termin", "al is", "6 x", "10.", "Make", "the", "window",
          "larger", ", or", "press", "q to", "quit."}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screens::tooSmallLines(c.cols, c.rows, c.rowsNeeded), c.lines) << c.cols << " x " << c.rows;
        headless::reset();
        platform::putText(20, 0, "the picture");
        screens::drawTooSmall(c.cols, c.rows, c.rowsNeeded);
        EXPECT_EQ(headless::rowText(0).substr(0, c.lines[0].size()), c.lines[0]);
        EXPECT_EQ(headless::rowText(20).substr(0, 11), std::string(11, ' ')) << "the picture is not shown";
    }
}

// The line under the picture on a taller terminal names the keys the
// picture's own help line does not: the program's, from the bindings.
TEST(HintLine, NamesHelpPauseAndQuit) {
    EXPECT_EQ(screens::hintLine(false), "? help  p pause  q quit");
    EXPECT_EQ(screens::hintLine(true), "Space pause  + faster  - slower  q stop");
}

// A shared game's address joins the keys where the picture's width has
// room for both; else it stands alone; one too long for a line is not cut.
TEST(HintLine, SaysWhereASharedGameIsWatched) {
    const std::string keys = "? help  p pause  q quit";
    const std::string fits = "http://127.0.0.1:8080/live/0123456789abcdef";  // 43 characters
    EXPECT_EQ(screens::hintLine(false, fits), keys + "  watch it at " + fits);
    EXPECT_EQ((keys + "  watch it at " + fits).size(), 80u);
    const std::string alone = "https://tenlanes.example.org/live/0123456789abcdef";
    EXPECT_EQ(screens::hintLine(false, alone), "watch it at " + alone);
    EXPECT_EQ(screens::hintLine(false, std::string(69, 'h')), keys);
}

// A touch screen has no keys: its hint names the buttons drawn for it, by
// their labels (the page's index.html), and the help by its "?" button.
TEST(HintLine, NamesTheTouchScreensButtons) {
    using screens::HintControls;
    EXPECT_EQ(screens::hintLine(false, {}, HintControls::TouchButtons), "? help  Start pause  Back quit");
    EXPECT_EQ(screens::hintLine(true, {}, HintControls::TouchButtons), "A pause  R faster  L slower  Back stop");
}

// A game watched as it is played: what the player is doing joins the
// viewer's keys where the picture's width has room, else it stands alone;
// a player simply playing adds nothing.
TEST(HintLine, SaysWhatAWatchedPlayerIsDoing) {
    using Link = platform::LiveSituation::Link;
    using protocol::LiveStatus;
    const std::string keys = screens::hintLine(true);
    struct Case {
        platform::LiveSituation situation;
        std::string line;
    };
    const Case cases[] = {
        {{LiveStatus::Playing, Link::Fine}, keys},
        {{LiveStatus::Paused, Link::Fine}, keys + "  The player has paused the game."},
        {{LiveStatus::Help, Link::Fine}, keys + "  The player is reading the help."},
        {{LiveStatus::Placing, Link::Fine}, keys + "  The player is placing a unit."},
        {{LiveStatus::Away, Link::Fine}, keys + "  The player is away: the game is held."},
        {{LiveStatus::Waiting, Link::Fine}, keys + "  The player's game waits for a key."},
        {{LiveStatus::Paused, Link::Lost}, "The link to the server is lost: trying again..."},
        {{LiveStatus::Playing, Link::Late}, "The game is late: no news of the player's keys for a moment."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screens::liveHintLine(c.situation), c.line);
        EXPECT_LE(c.line.size(), 80u);
    }
    EXPECT_EQ(screens::liveHintLine({LiveStatus::Away, Link::Fine}, screens::HintControls::TouchButtons),
              "A pause  R faster  L slower  Back stop  The player is away: the game is held.");
}

}  // namespace
