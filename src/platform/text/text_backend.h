// A front end of plain text, for the tests: each frame's changed rows are
// written as lines "ROW TEXT" (the row's 80 characters) to one descriptor,
// the key-hint line as "hint TEXT", and the keys are read as bytes from
// another, each byte a key as the page names it (browser_keys.h: 'q', 'p',
// '?', '+', ' ', ...; a line end is Enter, 27 Esc). Its waits sleep in
// poll(2) on the keys' descriptor, so a key wakes them at once; with
// `instant`, sleeps take no time (a recording watched plays at full speed).
// It has nothing of its own but that: the picture, the program's screens
// and the reads are the canvas's and the key feed's, as for every front end.
#pragma once

#include "platform/backend.h"

namespace platform::text {

extern const Backend kBackend;

// Before the screen opens: where the frames go and the keys come from.
void configure(int framesFd, int keysFd, bool instant);

}  // namespace platform::text
