// The game in a window of its own, drawn with SDL2 and a TrueType font:
// the same 25 x 80 cells and colour pairs as the terminal, the keyboard with
// the terminal's keys and the pads through the gamepad layer, in one event
// loop. What the program sees beyond the seam's calls (windowSeam) is here.
//
// The window ends a run the way the terminal does, by throwing
// session::RunEnded out of a key read or a sleep: Quit when the window is
// closed, Signal on any signal that ends the process (SIGINT, SIGTERM, the
// real-time signals, ...: the terminal's guard, see session.h, with no
// terminal to restore; SDL's own signal handling stays off), NoTerminal when
// no window can be opened. A crash ends the recording and dies by its signal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_script_queue.h"
#include "platform/ncurses/session.h"
#include "platform/program_screens.h"
#include "platform/seam_calls.h"

namespace platform::window {

struct Settings {
    std::string fontFile;  // empty: DejaVu Sans Mono, found through fontconfig
    int fontFd = -1;       // fontFile opened by openFontFile, read by the window
    bool fullscreen = false;
};
// Before initScreen.
void configure(Settings settings);

// Nothing when SDL can open a window on a real display (X11, Wayland, KMSDRM,
// ...); otherwise why not, as one line without the program's name. SDL falls
// back on its offscreen driver when no display answers: that, and the dummy
// driver, count only `byName` (--window) and when SDL_VIDEODRIVER names them,
// so that a game started with no terminal and no display is refused instead
// of playing unseen. SDL's video stays open after a display is found, for
// the window to use.
std::optional<std::string> displayProblem(bool byName);
// The video driver to ask SDL for: none (SDL tries its own list) when
// SDL_VIDEODRIVER, DISPLAY or WAYLAND_DISPLAY says where to draw; otherwise
// KMSDRM, the console's, as nothing else can work and SDL's probe of Wayland
// would print to standard error.
const char* videoDriverToTry();
// The same rule for the video driver SDL chose.
bool drawsOnADisplay(const std::string& driver, bool byName);

// The font file DejaVu Sans Mono is in, through fontconfig; empty if none.
std::string defaultFontFile();

// A font file the player named (--font), opened for reading at once: a
// regular file, not through a link, and without waiting (a FIFO never holds
// the program up). The descriptor is the caller's, for Settings::fontFd.
struct FontFile {
    int fd = -1;
    std::string problem;  // why it cannot be used, without the file's name
};
FontFile openFontFile(const std::string& path);

// The window's calls of the seam, for useSeamCalls.
const SeamCalls& windowSeam();

// The same as their namesakes in session.h and program_screens.h, for a run
// in the window.
void setProgramScreens(ProgramScreens screens);
KeyFeed& keyFeed();

// What the window shows now, read back from the renderer: the picture's
// place in the window and its pixels as 0xRRGGBB, row by row. For tests and
// screenshots; empty when the window is not open.
struct Readback {
    int width = 0, height = 0;     // the whole drawing area, in pixels
    int left = 0, top = 0;         // where the 80 x 25 cells start
    int cellWidth = 0, cellHeight = 0;
    std::vector<std::uint32_t> pixels;
};
Readback readBack();
// The cell the window shows at (row, col), as the game drew it.
std::uint32_t cellShown(int row, int col);
// The font file and pixel size the cells are drawn with now.
std::string fontFileInUse();
int fontSizeInUse();

// The colour a cell's character is drawn in, and its background, as
// 0xRRGGBB: the pair's colours, the foreground bright when bold.
std::uint32_t foregroundOf(std::uint32_t cell);
std::uint32_t backgroundOf(std::uint32_t cell);

// Writes a PNG of `shot`'s pixels; false if it cannot.
bool writePng(const Readback& shot, const std::string& path);

}  // namespace platform::window
