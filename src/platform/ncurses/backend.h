// What the terminal backend's own files share: the picture and how it
// reaches the terminal, the keys of the player, and the watches every wait
// keeps. Inside the backend only; the game sees the seam, the program
// session.h.
#pragma once

#include <functional>

#include "platform/ncurses/key_translation.h"
#include "platform/program_screens.h"
#include "platform/screen_cells.h"

namespace platform::backend {

// How often every wait looks at the signals, the terminal and the pad.
inline constexpr int kWakeMs = 50;

// The game's picture, as drawn; the terminal shows what fits of it.
extern ScreenCells picture;
// The program's screens, as the program handed them over.
extern ProgramScreens screens;

bool largeEnough();
// What fits of the picture, with the overlay on it, to the terminal; curses
// sends only the cells that changed.
void showPicture();
// The same, every cell sent again whatever the terminal shows now.
void repaintAll();
// One of the program's screens over the picture (a panel, a notice): `draw`
// draws it through the seam into a layer of its own, again whenever the
// picture is shown; none when empty. The picture under it stays as it was.
void setOverlay(std::function<void()> draw);
// One of the program's screens alone on the terminal, from a blank one, as
// much of it as the terminal shows; with `repaint`, every cell sent again.
void showAlone(const std::function<void()>& draw, bool repaint);

// Ends the run (throws session::RunEnded) on a signal or a terminal that
// has gone away.
void throwIfEnded();
// While the terminal is too small the size notice stands instead of the
// picture and this waits; q quits from it.
void holdWhileTooSmall();

// One key of the player, from the pad or the keyboard, waiting up to
// `waitMs` milliseconds (0: not at all). A resize is answered on the way and
// gives no key.
struct PlayerKey {
    int code = -1;                        // the game's code; kNoKey for none
    ProgramKey hold = ProgramKey::None;   // p, ?, F1 or the pad's Start
    int raw = -1;                         // what curses gave (ERR for the pad)
};
PlayerKey nextPlayerKey(int waitMs);
// Back to the key read's mode: waiting or not, as the game set it.
void restoreReadMode();
// Drops every key typed and not yet read, in the terminal and in the
// backend's own queue.
void dropTyped();
// True while the game's key reads do not wait.
bool readsDoNotWait();
// True while a recording catches up to where it ended: nothing is shown.
bool catchingUp();

// Sleeps `ms` milliseconds in steps of kWakeMs, answering signals and resizes
// within one step; `eachStep` runs after every step.
void sleepInSteps(int ms, const std::function<void()>& eachStep = {});

}  // namespace platform::backend

// The seam's calls of the terminal, kept apart from the other backends' so
// that the program can choose one when it starts (session::terminalSeam).
namespace platform::terminal_seam {

int readKey();
void flushInput();
void sleepMs(int ms);

}  // namespace platform::terminal_seam
