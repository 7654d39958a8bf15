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
#include "platform/screen_cells.h"

namespace platform::page {

// Called with every key a read gives the game and the read's number (reads
// are numbered 1, 2, 3, ... as the headless backend numbers them).
using KeyObserver = std::function<void(long read, int code)>;
void setKeyObserver(KeyObserver observer);
// The number of the last read made.
long readsMadeSoFar();

// What a held game shows: the program draws its screen onto a copy of the
// picture. `help` asks for the help, otherwise the pause panel.
using HoldScreen = std::function<void(ScreenCells& picture, bool help)>;
void setHoldScreen(HoldScreen draw);

// Called when the player quits from the pause panel, where the game cannot
// be left on its own way: it ends the run and never returns.
using QuitFromHold = std::function<void()>;
void setQuitFromHold(QuitFromHold quit);

// What a watched recording shows at its end, drawn onto a copy of the
// picture, and what the viewer does then.
using EndScreen = std::function<void(ScreenCells& picture)>;
void setEndOfRecordingScreen(EndScreen draw, QuitFromHold then);

// Watching: the game's keys come from a recording, each tick at the game's
// own pace, times what the viewer sets; the viewer's keys steer the playback
// only (Space pauses and goes on, + and - double and halve the pace). After
// `lastRead` (or the last key when -1), the end screen stands.
void watchRecording(std::vector<KeyEvent> events, long lastRead);

// The game's picture as it stands, and the same with a screen of the
// program drawn onto a copy of it.
void showPicture();
void showPictureWith(const std::function<void(ScreenCells& picture)>& draw);
// The next key the player presses, as the game's code (kNoKey never).
int waitForPlayerKey();

}  // namespace platform::page
