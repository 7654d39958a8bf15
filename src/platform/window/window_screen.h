// The window and its picture, inside the window backend: opened and closed,
// laid out for its size, and shown when something changed.
#pragma once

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
// Shows the picture as it is now (refresh).
void showPicture();
// Shows again what was last shown, if the window changed (a resize, an
// exposure, full screen).
void show();
void toggleFullscreen();

}  // namespace platform::window
