// What the web backend offers the page's program beyond the seam: the keys
// a run records, the program's screens over a held game, how a run that is
// quit from those screens ends, and recordings played back.
//
// The game's blocking reads (a message waiting for its key, every pass of a
// placement) and its sleeps do not block the page: the backend gives the
// browser its turn inside them with emscripten_sleep, which Asyncify turns
// into a return to the browser's event loop and a resumption later.
//
// The browser's keys arrive through the functions the page's script calls
// (tenlanes_key, tenlanes_pad_button, tenlanes_tab_hidden) and wait in a
// queue; each read of the game takes at most one of them. p, ?, F1, a pad's
// Start and a tab that goes hidden hold the game at its next read: nothing
// moves, the program's hold screen stands over the picture, and the read
// that found the key gives no key once play goes on (or, if the game waits
// for a key, goes on waiting), so a recording replays the same.
#pragma once

#include <functional>
#include <vector>

#include "platform/key_script_queue.h"

namespace platform::page {

// Called with every key a read gives the game and the read's number (reads
// are numbered 1, 2, 3, ... as the headless backend numbers them).
using KeyObserver = std::function<void(long read, int code)>;
void setKeyObserver(KeyObserver observer);
// The number of the last read made.
long readsMadeSoFar();

// The program's screens (setProgramScreens, program_screens.h) stand over
// the picture: the pause panel and the help while the game is held, the
// viewer's notices while a recording is watched.

// Called when the player quits from the pause panel, where the game cannot
// be left on its own way, and when the end of a watched recording has been
// seen: it ends the run and never returns.
using RunOver = std::function<void()>;
void setQuitFromHold(RunOver quit);
void setAfterRecording(RunOver then);

// Watching: the game's keys come from a recording, each tick at the game's
// own pace, times what the viewer sets; the viewer's keys steer the playback
// only (Space pauses and goes on, + and - double and halve the pace). After
// `lastRead` (or the last key when -1), the end-of-recording notice stands
// until a key.
void watchRecording(std::vector<KeyEvent> events, long lastRead);

// The game's picture as it stands, and the same with what `draw` draws
// through the seam over it (the picture itself stays as it was).
void showPicture();
void showPictureWith(const std::function<void()>& draw);
// The next key the player presses, as the game's code (kNoKey never).
int waitForPlayerKey();

}  // namespace platform::page
