// The game in a page of a browser: the picture goes to the page's script,
// which draws the rows that changed as text; keys come from the page's
// script through a queue; sleeps and waiting reads give the browser its turn
// (emscripten_sleep, made resumable by Asyncify), so the game's blocking
// loops never block the page.
//
// The browser's keys arrive through the functions the page's script calls
// (tenlanes_key, tenlanes_pad_button, tenlanes_tab_hidden) and wait in a
// queue; each read of the game takes at most one of them. p, ?, F1, a pad's
// Start and a tab that goes hidden hold the game at its next read, as the
// key feed holds it for every front end. The page is built without
// exceptions: its program ends a run with an ending of its own
// (platform::setRunEnding), which never returns.
#pragma once

#include "platform/backend.h"

namespace platform::page {

extern const Backend kBackend;

// The next key the player presses, as the game's code (kNoKey never): for
// the program's own notices, after a run.
int waitForPlayerKey();

}  // namespace platform::page
