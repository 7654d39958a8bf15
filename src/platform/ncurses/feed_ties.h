// What the terminal and the window hand the key feed alike: a keyboard key
// as curses names it, read as the feed's key, and a run ended by throwing
// session::RunEnded out of the read.
#pragma once

#include "platform/key_feed.h"
#include "platform/ncurses/key_translation.h"

namespace platform::session {

// A key of the player: `code` the game's, `pause` the one that holds the
// game, `raw` the key as curses gives it (-1 for a pad's button). The
// viewer's keys are the keys as typed: Space, + or =, - or _. It came when
// it has a code or holds the game.
FedKey fedKeyOf(int code, PauseKey pause, int raw);

void endFedRun(FeedEnd why);
[[noreturn]] void endAfterRecording();

}  // namespace platform::session
