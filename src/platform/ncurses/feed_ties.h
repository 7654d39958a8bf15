// What the terminal and the window hand the key feed alike: a keyboard key
// as curses names it, read as the feed's key, and a run ended by throwing
// session::RunEnded out of the read.
#pragma once

#include "platform/key_feed.h"
#include "platform/ncurses/key_translation.h"

namespace platform::session {

// A key of the player: `code` the game's, `hold` the one that holds the
// game. It came when it has a code or holds the game.
FedKey fedKeyOf(int code, ProgramKey hold);

void endFedRun(FeedEnd why);
[[noreturn]] void endAfterRecording();

}  // namespace platform::session
