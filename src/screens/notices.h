// The one-line notices of the program's own: over the bottom row of the
// picture while a recording is watched, alone on the screen while one is
// caught up with, and in place of the picture while the terminal is too
// small for it.
#pragma once

#include <string>
#include <vector>

#include "platform/program_screens.h"

namespace screens {

// Watching a recording, paused by the viewer.
void drawReplayPaused();
// Watching a recording that has come to its end.
void drawEndOfRecording();
// Catching up with a recording, before the player takes over: how far it
// has come, and how to stop it.
void drawCatchingUp(long read, long lastRead);

// Watching a game as it is played: what its player is doing (playing alone
// says nothing), or the link's trouble, which comes first.
std::string livePlayerText(const platform::LiveSituation& situation);
void drawLivePlayer(const platform::LiveSituation& situation);

// What the too-small notice says in a terminal of `cols` x `rows` where the
// game needs `rowsNeeded` rows, broken into its lines between words where it
// can; a word longer than a line runs on over the next ones.
std::vector<std::string> tooSmallLines(int cols, int rows, int rowsNeeded);
// Those lines from the top left corner of a blank screen.
void drawTooSmall(int cols, int rows, int rowsNeeded);

}  // namespace screens
