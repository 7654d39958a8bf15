// What the window offers beyond its row (window_backend.h): the display and
// font lookups the row goes by, and a look at what it shows, for the tests
// and for screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window_backend.h"

namespace platform::window {

// Nothing when SDL can open a window on a real display (X11, Wayland, KMSDRM,
// ...); otherwise why not, as one line without the program's name (see
// window_backend.h for the offscreen and dummy drivers). SDL's video stays
// open after a display is found, for the window to use.
std::optional<std::string> displayProblem(bool byName);
// The video driver to ask SDL for: none (SDL tries its own list) when
// SDL_VIDEODRIVER, DISPLAY or WAYLAND_DISPLAY says where to draw; otherwise
// KMSDRM, the console's, as nothing else can work and SDL's probe of Wayland
// would print to standard error.
const char* videoDriverToTry();
// The same rule for the video driver SDL chose.
bool drawsOnADisplay(const std::string& driver, bool byName);

// The font file DejaVu Sans Mono is in: DejaVuSansMono.ttf beside the
// program, or the one fontconfig finds; empty if none.
std::string defaultFontFile();
// The bitmap fonts for cells too small for the scalable one, smallest first:
// misc-fixed's 4x6.pcf.gz, 5x8.pcf.gz and 6x9.pcf.gz, each from beside the
// program or else from Debian's xfonts-base; those found.
std::vector<std::string> bitmapFontFiles();

// What the window shows now: the picture's place in the window and its
// pixels as 0xRRGGBB, row by row. Empty when the window is not open.
struct Readback {
    int width = 0, height = 0;     // the whole window, in pixels
    int left = 0, top = 0;         // where the 80 x 25 cells start
    int cellWidth = 0, cellHeight = 0;
    std::vector<std::uint32_t> pixels;
};
Readback readBack();
// The cell the window shows at (row, col), as the game drew it.
std::uint32_t cellShown(int row, int col);
// The font file and pixel size the cells are drawn with now (a bitmap font's
// size is 0: its one size).
std::string fontFileInUse();
int fontSizeInUse();

// The colour a cell's character is drawn in, and its background, as
// 0xRRGGBB: the pair's colours, the foreground bright when bold.
std::uint32_t foregroundOf(std::uint32_t cell);
std::uint32_t backgroundOf(std::uint32_t cell);

// Writes a PNG of `shot`'s pixels; false if it cannot.
bool writePng(const Readback& shot, const std::string& path);

}  // namespace platform::window
