// The program's own screens (the pause panel, the help, the notices) are
// drawn above the seam, with the calls of terminal.h; a backend only says
// when one stands. While it stands, what it draws lies over the game's
// picture, which stays as the game drew it and comes back whole after.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/live_status.h"

namespace platform {

// What a spectator is told of the player beside the game: what the player
// is doing, and whether the link to them is late or lost.
struct LiveSituation {
    enum class Link { Fine, Late, Lost };
    protocol::LiveStatus status = protocol::LiveStatus::Playing;
    Link link = Link::Fine;
    bool operator==(const LiveSituation&) const = default;
};

struct ProgramScreens {
    std::function<void()> paused;          // the pause panel
    // The help, on the whole screen, a page each; the first is shown first.
    std::vector<std::function<void()>> helpPages;
    std::function<void()> replayPaused;    // watching a recording, paused by the viewer
    std::function<void()> endOfRecording;  // watching a recording that has ended
    // Catching up with a recording, on a blank screen: at read `read` of the
    // `lastRead` it catches up to.
    std::function<void(long read, long lastRead)> catchingUp;
    // The terminal is `cols` x `rows`, too small for the picture, which
    // needs kScreenCols x `rowsNeeded` there: what to show in its place, from
    // its top left corner.
    std::function<void(int cols, int rows, int rowsNeeded)> tooSmall;
    // Watching a game as it is played: what the player is doing (but
    // playing), or the link's trouble, over the picture's bottom row.
    std::function<void(const LiveSituation& situation)> livePlayer;
    // A quiet line under the picture where the terminal is taller than it:
    // the keys the picture does not name. None when empty.
    std::string hint;
    // The same line while a game is watched as it is played, with what the
    // player is doing or the link's trouble where there is room; `hint`
    // when there is none.
    std::function<std::string(const LiveSituation& situation)> liveHint;
};

// The screens the backend shows; a screen left empty shows nothing.
void setProgramScreens(ProgramScreens screens);

// The picture's last row that the front end shows: the picture's own last,
// or the last of a screen with fewer rows (a terminal of 24 goes without the
// help line). A screen's line meant for the bottom stands there.
int lastShownRow();

}  // namespace platform
