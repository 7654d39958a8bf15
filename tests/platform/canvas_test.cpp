// The canvas every front end is shown: the cells a frame says changed, the
// program's screen over the game's picture and alone, and the hint line.
// Whole frames are looked at through the headless front end; the changes
// through a row of the test's own that takes them and keeps every frame, so
// that the columns of a change are seen, not only its rows.
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/front_ends.h"
#include "platform/headless/headless.h"
#include "platform/program_screens.h"
#include "platform/screen_cells.h"
#include "platform/terminal.h"

namespace {

using namespace platform;
namespace canvas = platform::canvas;

const std::string kBlankRow(kScreenCols, ' ');

// A frame as a front end that takes changes was shown it.
struct ShownFrame {
    std::vector<std::string> rows;
    bool everyCell = true;
    std::vector<std::tuple<int, int, int>> changes;  // row, first, end of each row that changed
    std::string hint;
    bool hintChanged = false;
};

std::vector<ShownFrame> framesShown;

void keepFrame(const Frame& frame) {
    ShownFrame shown;
    for (int r = 0; r < kScreenRows; ++r) {
        std::string text;
        for (int c = 0; c < kScreenCols; ++c) text += shownChar(frame.cells.cells[r][c]);
        shown.rows.push_back(text);
        if (!frame.everyCell && frame.changes[r].first < frame.changes[r].end)
            shown.changes.emplace_back(r, frame.changes[r].first, frame.changes[r].end);
    }
    shown.everyCell = frame.everyCell;
    shown.hint = frame.hint;
    shown.hintChanged = frame.hintChanged;
    framesShown.push_back(std::move(shown));
}

constexpr Backend kChangesRow{.name = "changes", .takesChanges = true, .show = keepFrame};

// The rows the headless front end was shown last, looked at as it was shown.
std::vector<std::string> headlessRows;

std::string withText(std::string row, int col, const std::string& text) { return row.replace(col, text.size(), text); }

// A picture with something on every row, so that a screen over it or alone
// shows what it hides.
void drawPicture() {
    for (int r = 0; r < kScreenRows; ++r) putText(r, 0, std::string(kScreenCols, static_cast<char>('a' + r % 26)));
}
std::string pictureRow(int r) { return std::string(kScreenCols, static_cast<char>('a' + r % 26)); }

// Screens of the program's with nothing but a hint line.
ProgramScreens withHint(std::string hint) {
    ProgramScreens screens;
    screens.hint = std::move(hint);
    return screens;
}

// The program's screen: a word in the middle of row 12, every other cell 0.
void drawPanel() { putText(12, 36, "PAUSED"); }

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        initScreen();
        setProgramScreens(withHint("? help"));
        framesShown.clear();
        headlessRows.clear();
        headless::setFrameHook([] {
            headlessRows.clear();
            for (int r = 0; r < kScreenRows; ++r) headlessRows.push_back(headless::shownRowText(r));
        });
    }
    void TearDown() override {
        setProgramScreens({});
        headless::reset();
    }
    // A newly opened screen of the row that takes changes, shown the picture.
    void openChangesRow() {
        useFrontEnd(kChangesRow);
        initScreen();
        drawPicture();
        canvas::show();
        ASSERT_EQ(framesShown.size(), 1u);
        ASSERT_TRUE(framesShown.back().everyCell);
    }
};

// A frame names, row by row, the columns from the first cell that changed to
// the last: one cell, a run, a run with unchanged cells inside, both ends of
// a row, several rows, a cell whose look alone changed; and nothing for
// cells drawn again as they were, or for no drawing at all.
TEST_F(CanvasTest, AFrameSaysWhichCellsChanged) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<std::tuple<int, int, int>> changes;
    };
    const std::vector<Case> cases{
        {"one cell", [] { putText(3, 7, "x"); }, {{3, 7, 8}}},
        {"a run", [] { putText(10, 20, "vwxyz"); }, {{10, 20, 25}}},
        {"unchanged cells inside a run", [] { putText(5, 30, "xffy"); }, {{5, 30, 34}}},
        {"both ends of a row", [] { putText(24, 0, "<"); putText(24, 79, ">"); }, {{24, 0, 80}}},
        {"several rows", [] { putText(0, 1, "x"); putText(12, 40, "xx"); putText(24, 79, "x"); },
         {{0, 1, 2}, {12, 40, 42}, {24, 79, 80}}},
        {"text running on to the next row", [] { putText(7, 78, "xyz"); }, {{7, 78, 80}, {8, 0, 1}}},
        {"a look alone", [] { putCell(2, 9, cell('c', colourPair(3))); putCell(4, 9, cell('e', kBold)); },
         {{2, 9, 10}, {4, 9, 10}}},
        {"the same cells again", [] { putText(6, 0, std::string(kScreenCols, 'g')); }, {}},
        {"nothing drawn", [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framesShown.clear();
        openChangesRow();
        c.draw();
        canvas::show();
        ASSERT_EQ(framesShown.size(), 2u);
        const ShownFrame& frame = framesShown.back();
        EXPECT_FALSE(frame.everyCell);
        EXPECT_EQ(frame.changes, c.changes);
        EXPECT_FALSE(frame.hintChanged);
    }
}

// Every cell is sent again after a repaint and by the first show on a newly
// opened screen, with the hint line; the frame after that names only what
// changed since.
TEST_F(CanvasTest, EveryCellAfterARepaintOrANewScreen) {
    struct Case {
        const char* name;
        std::function<void()> again;
    };
    const std::vector<Case> cases{
        {"a repaint", [] { canvas::repaint(); }},
        {"a newly opened screen", [] { canvas::opened(); canvas::show(); }},
        {"the screen opened again", [] { initScreen(); drawPicture(); canvas::show(); }},
        {"a screen alone, every cell", [] { canvas::showAlone(drawPanel, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        framesShown.clear();
        openChangesRow();
        c.again();
        ASSERT_EQ(framesShown.size(), 2u);
        EXPECT_TRUE(framesShown.back().everyCell);
        EXPECT_TRUE(framesShown.back().hintChanged);
        putText(9, 9, "x");
        canvas::show();
        ASSERT_EQ(framesShown.size(), 3u);
        EXPECT_FALSE(framesShown.back().everyCell);
        // After a screen alone the picture comes back on every row; else
        // only the cell drawn.
        if (framesShown[1].rows[0] == kBlankRow)
            EXPECT_EQ(framesShown.back().changes.size(), static_cast<std::size_t>(kScreenRows));
        else
            EXPECT_EQ(framesShown.back().changes, (std::vector<std::tuple<int, int, int>>{{9, 9, 10}}));
    }
}

// The program's screen lies over the picture: its 0 cells show the picture,
// the game's drawing meanwhile goes into the picture (under the screen's
// cells too), and the picture comes back whole when the screen goes, the
// game's drawing with it. The same through a front end of whole frames and
// one of changes.
TEST_F(CanvasTest, AScreenOverThePicture) {
    drawPicture();
    canvas::setOverlay(drawPanel);
    canvas::show();
    ASSERT_EQ(headlessRows.size(), static_cast<std::size_t>(kScreenRows));
    for (int r = 0; r < kScreenRows; ++r)
        EXPECT_EQ(headlessRows[r], r == 12 ? withText(pictureRow(12), 36, "PAUSED") : pictureRow(r)) << "row " << r;
    EXPECT_EQ(headless::shownHint(), "? help");

    // The game draws on: beside the screen, and under it.
    putText(0, 0, "tick 2");
    putText(12, 30, "012345678901");
    EXPECT_EQ(headless::rowText(12), withText(pictureRow(12), 30, "012345678901"));
    canvas::show();
    EXPECT_EQ(headlessRows[0], withText(pictureRow(0), 0, "tick 2"));
    EXPECT_EQ(headlessRows[12], withText(pictureRow(12), 30, "012345PAUSED"));

    canvas::setOverlay({});
    canvas::show();
    EXPECT_EQ(headlessRows[0], withText(pictureRow(0), 0, "tick 2"));
    EXPECT_EQ(headlessRows[12], withText(pictureRow(12), 30, "012345678901"));
    for (int r = 1; r < kScreenRows; ++r)
        if (r != 12) {
            EXPECT_EQ(headlessRows[r], pictureRow(r)) << "row " << r;
        }

    // Through changes: the screen's cells come and go, and nothing else.
    openChangesRow();
    canvas::setOverlay(drawPanel);
    canvas::show();
    EXPECT_EQ(framesShown.back().changes, (std::vector<std::tuple<int, int, int>>{{12, 36, 42}}));
    EXPECT_EQ(framesShown.back().rows[12], withText(pictureRow(12), 36, "PAUSED"));
    putText(12, 37, "z");  // under the screen: nothing to show yet
    canvas::show();
    EXPECT_TRUE(framesShown.back().changes.empty());
    canvas::setOverlay({});
    canvas::show();
    EXPECT_EQ(framesShown.back().changes, (std::vector<std::tuple<int, int, int>>{{12, 36, 42}}));
    EXPECT_EQ(framesShown.back().rows[12], withText(pictureRow(12), 37, "z"));
}

// A screen of the program's alone stands on a blank screen with no hint
// line; the picture, untouched, comes back whole with the hint after it.
TEST_F(CanvasTest, AScreenAloneOnABlankOne) {
    drawPicture();
    canvas::show();
    canvas::showAlone([] { putText(5, 5, "HELP"); });
    for (int r = 0; r < kScreenRows; ++r)
        EXPECT_EQ(headlessRows[r], r == 5 ? withText(kBlankRow, 5, "HELP") : kBlankRow) << "row " << r;
    EXPECT_EQ(headless::shownHint(), "");
    for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(headless::rowText(r), pictureRow(r)) << "row " << r;
    canvas::show();
    for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(headlessRows[r], pictureRow(r)) << "row " << r;
    EXPECT_EQ(headless::shownHint(), "? help");

    // Through changes: every row of the picture goes and comes back, and the
    // screen's own cells change where they differ from it.
    openChangesRow();
    canvas::showAlone([] { putText(5, 5, "HELP"); });
    const ShownFrame& alone = framesShown.back();
    ASSERT_EQ(alone.changes.size(), static_cast<std::size_t>(kScreenRows));
    EXPECT_EQ(alone.changes[0], std::make_tuple(0, 0, kScreenCols));
    EXPECT_EQ(alone.rows[5], withText(kBlankRow, 5, "HELP"));
    canvas::show();
    EXPECT_EQ(framesShown.back().changes.size(), static_cast<std::size_t>(kScreenRows));
    for (int r = 0; r < kScreenRows; ++r) EXPECT_EQ(framesShown.back().rows[r], pictureRow(r)) << "row " << r;
}

// The hint line is sent when it changes: a new text, a screen alone (which
// has none) and the picture after it, a newly opened screen; not for the
// same text again, nor under a screen over the picture, which keeps it.
TEST_F(CanvasTest, TheHintLineWhenItChanges) {
    struct Step {
        const char* name;
        std::function<void()> show;
        std::string hint;
        bool changed;
    };
    const std::vector<Step> steps{
        {"the same again", [] { canvas::show(); }, "? help", false},
        {"a new text", [] { canvas::setHint("q quit"); canvas::show(); }, "q quit", true},
        {"the same text set again", [] { canvas::setHint("q quit"); canvas::show(); }, "q quit", false},
        {"a screen over the picture", [] { canvas::setOverlay(drawPanel); canvas::show(); }, "q quit", false},
        {"its screen gone", [] { canvas::setOverlay({}); canvas::show(); }, "q quit", false},
        {"a screen alone", [] { canvas::showAlone(drawPanel); }, "", true},
        {"another screen alone", [] { canvas::showAlone(drawPanel); }, "", false},
        {"the picture after it", [] { canvas::show(); }, "q quit", true},
        {"a new text while a screen stands alone",
         [] {
             canvas::showAlone(drawPanel);
             canvas::setHint("p pause");
             canvas::show();
         },
         "p pause", true},
        {"new screens", [] { setProgramScreens(withHint("b buy")); canvas::show(); }, "b buy", true},
    };
    openChangesRow();
    EXPECT_EQ(framesShown.back().hint, "? help");
    EXPECT_TRUE(framesShown.back().hintChanged);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.show();
        EXPECT_EQ(framesShown.back().hint, s.hint);
        EXPECT_EQ(framesShown.back().hintChanged, s.changed);
    }

    // The headless front end, shown the picture itself tick after tick,
    // says the new hint line once it is set.
    headless::reset();
    setProgramScreens(withHint("? help"));
    canvas::show();
    canvas::show();
    EXPECT_EQ(headless::shownHint(), "? help");
    canvas::setHint("q quit");
    canvas::show();
    EXPECT_EQ(headless::shownHint(), "q quit");
    canvas::showAlone(drawPanel);
    EXPECT_EQ(headless::shownHint(), "");
}

}  // namespace
