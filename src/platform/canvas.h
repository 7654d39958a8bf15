// The one canvas every front end shows: the game's 25 x 80 picture as the
// seam's drawing calls leave it, the program's own screen laid over it while
// one stands (the pause panel, the help, the viewer's notices), and what the
// front end was shown last, so that a frame says which cells changed.
//
// The game's drawing calls write straight into `picture`. A program's screen
// is drawn with the same calls into a layer of its own, whose cells left 0
// show the picture under them; the picture stays as the game drew it and
// comes back whole when the screen goes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/program_screens.h"
#include "platform/screen_cells.h"

namespace platform::canvas {

// The game's picture, as drawn.
extern ScreenCells picture;

// The program's screens, as the program handed them over
// (setProgramScreens), and its key-hint line among them.
const ProgramScreens& programScreens();
// The hint line alone, for a program whose hint changes as it runs (a game
// shared to a server says where it is watched once it knows).
void setHint(std::string hint);
// A game watched as it is played: the hint line says what the news says of
// the player (the program's liveHint), from now until it is told again;
// none (nullopt) gives the plain hint back.
void setLiveSituation(std::optional<LiveSituation> situation);

// One of the program's screens over the picture from now on, drawn again
// whenever the picture is shown; none when empty.
void setOverlay(std::function<void()> draw);
// The picture, with the overlay over it, shown: the cells that changed.
void show();
// The same, every cell shown again, whatever the screen shows now.
void repaint();
// One of the program's screens alone, on a blank screen; with `everyCell`,
// every cell shown again (the screen changed size).
void showAlone(const std::function<void()>& draw, bool everyCell = false);
// A newly opened screen shows nothing yet: the next show sends every cell.
void opened();

// What the front end was shown last, for a look at one that keeps none of
// it (the headless one): the cells of its last frame, which the game and the
// program's screens draw on again later (look from the front end's show,
// before they do), and the hint line under them, none for a screen alone.
struct LastShown {
    const ScreenCells& cells;
    std::string_view hint;
};
LastShown lastShown();

}  // namespace platform::canvas
