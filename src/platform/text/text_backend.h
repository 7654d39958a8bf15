// A front end of plain text, for the tests: each frame's changed rows are
// written as lines "ROW TEXT CODES" (the row's 80 characters, then their 80
// colour codes as tenlanes-sim prints them: '0' + pair, 'a' + pair in bold)
// to one descriptor, the key-hint line as "hint TEXT" when it changed, and
// "shown" after each frame. The keys are read as bytes from another, each a
// key as the page names it (browser_keys.h: 'q', 'p', '?', '+', ' ', ...),
// the control bytes as a terminal sends them: a line end is Enter, 27 Esc,
// 9 Tab, 127 Backspace, the others Ctrl and a letter. The end of the keys,
// or a descriptor that fails, ends the run as a terminal that goes away
// does. A wait for a key sleeps in poll(2) on the keys' descriptor, so a key
// wakes it at once; with `instant`, sleeps take no time (a recording watched
// plays at full speed).
//
// It has nothing of its own but that: the picture, the program's screens
// and the reads are the canvas's and the key feed's, as for every front end.
#pragma once

#include "platform/backend.h"

namespace platform::text {

extern const Backend kBackend;

// Before the screen opens: where the frames go and the keys come from.
void configure(int framesFd, int keysFd, bool instant);

}  // namespace platform::text
