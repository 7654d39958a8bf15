// The window and its picture, inside the window backend: opened and closed,
// laid out for its size, and shown when something changed.
#pragma once

#include <functional>

#include "platform/screen_cells.h"

namespace platform::window {

// The game's picture, as drawn; the window shows it as it was at the last
// showPicture, as a curses screen shows what the last refresh sent.
extern ScreenCells picture;

// Opens the window and loads the font; throws session::RunEnded
// (NoTerminal) when it cannot.
void openWindow();
void closeWindow();
bool windowOpen();

// The window changed (size, exposure, a lost render target): the next show
// draws every cell again.
void markDirty();
// One of the program's screens over the picture (pause panel, help,
// notices): `draw` draws it through the seam into a layer of its own, again
// whenever the picture is shown; none when empty.
void setOverlay(std::function<void()> draw);
// One of the program's screens alone, on a blank window.
void showAlone(const std::function<void()>& draw);
// Where the seam's drawing calls write: the picture, or while a program's
// screen is drawn, its layer.
extern ScreenCells* drawTarget;

// Shows the picture as it is now (refresh), with the overlay over it.
void showPicture();
// Shows again what was last shown, if the window changed (a resize, an
// exposure, full screen).
void show();
void toggleFullscreen();

// Whether the X server's window manager takes a window full screen when
// SDL asks it to; true when that cannot be told.
bool windowManagerTakesFullscreen();

}  // namespace platform::window
