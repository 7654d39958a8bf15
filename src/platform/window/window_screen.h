// The window and its picture, inside the window backend: opened and closed,
// laid out for its size, and shown a frame at a time.
#pragma once

#include "platform/backend.h"

struct SDL_Window;

namespace platform::window {

// Opens the window and loads the font; throws RunEnded (NoTerminal) when it
// cannot, having said why on standard error.
void openWindow(const OpenSettings& settings);
void closeWindow();
bool windowOpen();

// The cells of `frame` that changed, drawn and sent to the display.
void showFrame(const Frame& frame);
// The window changed size, or its surface was lost: every cell is drawn
// again at the next redrawIfNeeded.
void markDirty();
// The window was uncovered: what it shows is sent to the display again.
void markExposed();
// Draws what the window changes asked for since the last frame.
void redrawIfNeeded();
void toggleFullscreen();

// Whether the X server's window manager takes a window full screen when
// SDL asks it to; true when that cannot be told.
bool windowManagerTakesFullscreen();

// The colour pairs changed: every cell is drawn again in its new colours.
void coloursChanged();

// Waits up to `ms` milliseconds for the display to send something, or for an
// ending signal; for a driver whose connection cannot be waited on (not X11),
// a short step at most.
void waitForDisplay(int ms);
// Whether the display may have sent something SDL has not taken yet: false
// only where that can be told without taking it (X11).
bool displayMayHaveSent();

// The X server's connection of a window, to wait on: none (fd -1) on
// another driver.
struct DisplayConnection {
    int fd = -1;
    void* display = nullptr;  // Xlib's Display
};
DisplayConnection displayConnection(SDL_Window* window);
bool displaySentSomething(const DisplayConnection& connection);

}  // namespace platform::window
