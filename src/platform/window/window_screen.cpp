// The window's picture, drawn straight into the window's own surface: every
// cell a copy of a small picture of that cell made once (its glyph in its
// colours), and only the cells a frame changed are drawn and sent to the
// display. A countdown that changes two cells a tick costs two copies and two
// small updates, not a picture of the whole window. On X11 the surface is
// SDL's framebuffer (shared memory with the X server, no GPU); a driver with
// no framebuffer of its own (KMSDRM, Wayland) gets SDL's: a streaming texture
// of its renderer (OpenGL ES or OpenGL through EGL), to which an update sends
// only the band of rows that changed before it is shown. The cell size is the
// largest whole number of pixels that fits the window, in the scalable font,
// or in a bitmap font where the window is too small for that one's smallest
// cells (a 320 x 240 handheld: cells 4 pixels wide); the picture is centred,
// with black around it, and the key-hint line stands under it where the
// window has room (the two then stand in the middle together). On a
// console's driver (KMSDRM) the window is always full screen at the
// display's own mode.
#include <SDL.h>
#include <SDL_ttf.h>

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "palette.h"        // the window's own, not published
#include "window_screen.h"  // the window's own, not published
#include "platform/run_ended.h"
#include "platform/sdl/gamepad.h"
#include "platform/signal_guard.h"
#include "platform/window/window.h"

namespace platform::window {
namespace {

// The printable ASCII characters, the only ones the game writes.
constexpr int kFirstGlyph = 33, kLastGlyph = 126;
// Font sizes in pixels: the window opens with cells of the first and may not
// shrink below cells of the second.
constexpr int kOpeningFontSize = 16, kSmallestFontSize = 8, kLargestFontSize = 512;
// The window opens with room for the picture, the hint line under it and as
// much again above, so that the picture stands in the middle.
constexpr int kOpeningRows = kScreenRows + 2;
// A cell of the hint line: its character, in the hint's colour.
constexpr std::uint32_t kHintCell = 1u << 24;

// A bitmap font: one size, its cells' own.
struct BitmapFont {
    TTF_Font* font;
    std::string file;
    int cellWidth, cellHeight;
};

struct Window {
    SDL_Window* window = nullptr;
    SDL_Surface* surface = nullptr;  // the window's, SDL's to free
    TTF_Font* font = nullptr;        // the scalable one
    std::string fontFile;
    std::vector<BitmapFont> bitmaps;  // smallest first
    TTF_Font* drawing = nullptr;      // what the cells are drawn with now
    const std::string* drawingFile = nullptr;
    bool console = false;             // the driver has the display's one mode only
    int fontSize = 0;
    int cellWidth = 0, cellHeight = 0;
    int width = 0, height = 0;  // the surface's
    int left = 0, top = 0;      // of the picture
    bool hintRow = false;       // the window has a row under the picture for the hint
    bool dirty = true;          // every cell to be drawn again
    bool exposed = false;       // what the surface holds to be sent again
    // Each cell drawn once in the surface's format, by what it shows.
    std::unordered_map<std::uint32_t, SDL_Surface*> cells;
    ScreenCells shown;          // what the surface holds
    std::string hint;
    // Full screen made here rather than by SDL (see fullscreenByHand), and
    // the window's place and size to go back to.
    int byHand = -1;  // not asked yet
    bool fullByHand = false;
    SDL_Rect windowed{};
    std::string screenshot;  // TENLANES_SCREENSHOT, written at the first frame
    DisplayConnection connection;  // the display's, to wait on
    bool connectionKnown = false;
};
Window w;

struct CellSize {
    int width, height;
};

CellSize cellSizeAt(int size) {
    TTF_SetFontSize(w.font, size);
    int advance = 0;
    if (TTF_GlyphMetrics32(w.font, 'M', nullptr, nullptr, nullptr, nullptr, &advance) != 0) advance = size / 2;
    return {advance, TTF_FontHeight(w.font)};
}

bool fits(int size, int width, int height, int rows) {
    const CellSize cell = cellSizeAt(size);
    return cell.width * kScreenCols <= width && cell.height * rows <= height;
}

// The largest font size whose cells fit the window with a row for the hint
// under the picture and one above (it stands in the middle), or, in a window
// too low for that, the picture alone; never below the smallest.
int fittingFontSize(int width, int height) {
    const int rows = fits(kSmallestFontSize, width, height, kOpeningRows) ? kOpeningRows : kScreenRows;
    int low = kSmallestFontSize, high = kLargestFontSize;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle, width, height, rows))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The bitmap font with the largest cells that fit, for a window too small
// for the scalable font's smallest; none when that one fits, or when there
// is none (the scalable font's smallest cells are then drawn, cut off).
const BitmapFont* fittingBitmap(int width, int height) {
    if (w.bitmaps.empty() || fits(kSmallestFontSize, width, height, kScreenRows)) return nullptr;
    const BitmapFont* best = &w.bitmaps.front();
    for (const BitmapFont& b : w.bitmaps)
        if (b.cellWidth * kScreenCols <= width && b.cellHeight * kScreenRows <= height) best = &b;
    return best;
}

void forgetCells() {
    for (auto& [cell, surface] : w.cells) SDL_FreeSurface(surface);
    w.cells.clear();
}

Uint32 mapped(std::uint32_t rgb) {
    return SDL_MapRGB(w.surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                      static_cast<Uint8>(rgb));
}

// The picture of one cell: its background, and its glyph blended over it in
// its colour.
SDL_Surface* makeCell(std::uint32_t cell) {
    SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, w.cellWidth, w.cellHeight, 32, w.surface->format->format);
    if (made == nullptr) return nullptr;
    const bool hint = (cell & kHintCell) != 0;
    const std::uint32_t fg = hint ? kHintColour : foregroundOf(cell);
    const std::uint32_t bg = hint ? 0 : backgroundOf(cell);
    SDL_FillRect(made, nullptr, SDL_MapRGB(made->format, static_cast<Uint8>(bg >> 16), static_cast<Uint8>(bg >> 8),
                                           static_cast<Uint8>(bg)));
    const int ch = static_cast<unsigned char>(cellChar(cell));
    if (ch >= kFirstGlyph && ch <= kLastGlyph) {
        SDL_Surface* glyph = TTF_RenderGlyph32_Blended(w.drawing, static_cast<Uint32>(ch), SDL_Color{255, 255, 255, 255});
        if (glyph != nullptr) {
            SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_BLEND);
            SDL_SetSurfaceColorMod(glyph, static_cast<Uint8>(fg >> 16), static_cast<Uint8>(fg >> 8),
                                   static_cast<Uint8>(fg));
            SDL_Rect from{0, 0, std::min(glyph->w, w.cellWidth), std::min(glyph->h, w.cellHeight)};
            SDL_Rect to{0, 0, from.w, from.h};
            SDL_BlitSurface(glyph, &from, made, &to);
            SDL_FreeSurface(glyph);
        }
    }
    SDL_SetSurfaceBlendMode(made, SDL_BLENDMODE_NONE);
    return made;
}

// Draws `cell` at pixel (x, y) of the surface: its picture's rows copied as
// they are (the same format, nothing to blend), which costs a small part of
// what a general blit's checks do.
void drawCellAt(std::uint32_t cell, int x, int y) {
    // A never-written cell shows as a blank.
    if (cellChar(cell) == '\0') cell = (cell & ~0xffu) | ' ';
    auto found = w.cells.find(cell);
    if (found == w.cells.end()) found = w.cells.emplace(cell, makeCell(cell)).first;
    const SDL_Surface* from = found->second;
    if (from == nullptr || x < 0 || y < 0 || x + w.cellWidth > w.surface->w || y + w.cellHeight > w.surface->h) return;
    const int bytes = w.cellWidth * w.surface->format->BytesPerPixel;
    auto* to = static_cast<unsigned char*>(w.surface->pixels) + static_cast<std::ptrdiff_t>(y) * w.surface->pitch +
               static_cast<std::ptrdiff_t>(x) * w.surface->format->BytesPerPixel;
    const auto* row = static_cast<const unsigned char*>(from->pixels);
    for (int r = 0; r < w.cellHeight; ++r, to += w.surface->pitch, row += from->pitch) std::memcpy(to, row, static_cast<std::size_t>(bytes));
}

SDL_Rect rowPlace(int row, int first, int end) {
    return {w.left + first * w.cellWidth, w.top + row * w.cellHeight, (end - first) * w.cellWidth, w.cellHeight};
}

void drawRun(int row, int first, int end) {
    for (int c = first; c < end; ++c)
        drawCellAt(w.shown.cells[row][c], w.left + c * w.cellWidth, w.top + row * w.cellHeight);
}

void drawHint() {
    if (!w.hintRow) return;
    SDL_Rect line{0, w.top + kScreenRows * w.cellHeight, w.width, w.cellHeight};
    SDL_FillRect(w.surface, &line, mapped(0));
    const int n = std::min(static_cast<int>(w.hint.size()), kScreenCols);
    for (int c = 0; c < n; ++c)
        drawCellAt(kHintCell | static_cast<unsigned char>(w.hint[static_cast<std::size_t>(c)]),
                   w.left + c * w.cellWidth, line.y);
}

// Font size, cells and place for the window's size now; every cell is
// drawn again.
void layOut() {
    if (const BitmapFont* bitmap = fittingBitmap(w.width, w.height)) {
        w.drawing = bitmap->font;
        w.drawingFile = &bitmap->file;
        w.fontSize = 0;
        w.cellWidth = bitmap->cellWidth;
        w.cellHeight = bitmap->cellHeight;
    } else {
        const int size = fittingFontSize(w.width, w.height);
        w.drawing = w.font;
        w.drawingFile = &w.fontFile;
        w.fontSize = size;
        // Also the size the glyphs are drawn at: the search above leaves
        // the font at the last size it tried.
        const CellSize cell = cellSizeAt(size);
        w.cellWidth = cell.width;
        w.cellHeight = cell.height;
    }
    forgetCells();  // the surface's format or the cells' size may be new
    // The picture and the hint line under it stand together in the middle.
    w.hintRow = !w.hint.empty() && (kScreenRows + 1) * w.cellHeight <= w.height;
    const int width = kScreenCols * w.cellWidth, height = (kScreenRows + (w.hintRow ? 1 : 0)) * w.cellHeight;
    w.left = (w.width - width) / 2;
    w.top = (w.height - height) / 2;
    w.dirty = true;
}

// The window's surface for its size now; a new size lays the picture out
// again. False when there is none to draw on.
bool surfaceReady() {
    if (w.window == nullptr) return false;
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(w.window, &width, &height);
    if (w.surface == nullptr || width != w.surface->w || height != w.surface->h || w.dirty) {
        SDL_ClearError();
        w.surface = SDL_GetWindowSurface(w.window);
        if (w.surface == nullptr) return false;
        if (w.surface->w != w.width || w.surface->h != w.height || w.cellWidth == 0) {
            w.width = w.surface->w;
            w.height = w.surface->h;
            layOut();
        }
        w.dirty = true;
    }
    return true;
}

// Every cell drawn again, black around the picture, and all of it sent.
void redrawAll() {
    SDL_FillRect(w.surface, nullptr, mapped(0));
    if (SDL_MUSTLOCK(w.surface)) SDL_LockSurface(w.surface);
    for (int r = 0; r < kScreenRows; ++r) drawRun(r, 0, kScreenCols);
    drawHint();
    if (SDL_MUSTLOCK(w.surface)) SDL_UnlockSurface(w.surface);
    SDL_UpdateWindowSurface(w.window);
    w.dirty = w.exposed = false;
}

// TENLANES_SCREENSHOT=FILE writes the first picture shown to FILE as a
// PNG: how the README's picture of the window is made (tools/screenshot.sh).
void writeScreenshotOnce() {
    if (w.screenshot.empty()) return;
    const std::string path = std::move(w.screenshot);
    w.screenshot.clear();
    if (!writePng(readBack(), path)) std::fprintf(stderr, "tenlanes: cannot write the screenshot '%s'\n", path.c_str());
}

// Full screen is SDL's (the window manager's, or the display's own mode on
// a console) unless the window is on an X server whose window manager does
// not take windows full screen, or that has none (a kiosk, a handheld): there
// SDL would take the window for as large as the display while it kept its
// size, and lay the picture out for a display nobody sees. The window is
// then made full screen by hand: no border, at the display's corner, and as
// large as the display, which the X server does at once and SDL then sees.
bool fullscreenByHand() {
    if (w.byHand < 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        w.byHand = driver != nullptr && std::strcmp(driver, "x11") == 0 && !windowManagerTakesFullscreen() ? 1 : 0;
    }
    return w.byHand == 1;
}

void rememberWindowed() {
    SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
    SDL_GetWindowSize(w.window, &w.windowed.w, &w.windowed.h);
}

void setFullscreen(bool on) {
    // A console's display keeps the mode it has: the window is always full
    // screen at it (leaving full screen would set the mode nearest to the
    // window's size).
    if (w.console) return;
    if (!fullscreenByHand()) {
        const bool full = (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0;
        if (on == full) return;
        if (on) rememberWindowed();
        SDL_SetWindowFullscreen(w.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        // A driver without a window manager (the offscreen one) leaves the
        // window as large as the display; the size it had comes back here.
        if (!on) SDL_SetWindowSize(w.window, w.windowed.w, w.windowed.h);
        markDirty();
        return;
    }
    if (on == w.fullByHand) return;
    if (on) {
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w.window), &display) != 0) return;
        rememberWindowed();
        SDL_SetWindowBordered(w.window, SDL_FALSE);
        SDL_SetWindowPosition(w.window, display.x, display.y);
        SDL_SetWindowSize(w.window, display.w, display.h);
    } else {
        SDL_SetWindowBordered(w.window, SDL_TRUE);
        SDL_SetWindowSize(w.window, w.windowed.w, w.windowed.h);
        SDL_SetWindowPosition(w.window, w.windowed.x, w.windowed.y);
    }
    w.fullByHand = on;
    markDirty();
}

// Says why the window cannot be shown, in one line, and ends the run. The
// reason is SDL's, from the call that failed (each is made with SDL's error
// cleared, so that it is never an earlier one's), or `otherwise` where SDL
// gave none.
[[noreturn]] void cannotOpen(const std::string& what, const char* otherwise) {
    const std::string reason = SDL_GetError();
    std::fprintf(stderr, "tenlanes: %s: %s\n", what.c_str(), reason.empty() ? otherwise : reason.c_str());
    closeWindow();
    throw RunEnded(EndReason::NoTerminal);
}

// The video drivers of a console, whose display has the one mode it was
// found in (a handheld's panel): no windows of their own, the whole display.
bool consoleDriver(const char* driver) {
    if (driver == nullptr) return false;
    for (const char* console : {"KMSDRM", "RPI", "vivante"})
        if (strcasecmp(driver, console) == 0) return true;
    return false;
}

// The drivers that give a window a framebuffer of their own, without OpenGL.
bool ownFramebuffer(const char* driver) {
    if (driver == nullptr) return false;
    for (const char* own : {"x11", "offscreen", "dummy"})
        if (strcasecmp(driver, own) == 0) return true;
    return false;
}

// A bitmap font from `file`, read from a descriptor that follows no link.
TTF_Font* openBitmapFont(const std::string& file) {
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        close(fd);
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromFP(stream, SDL_TRUE);
    if (source == nullptr) {
        std::fclose(stream);
        return nullptr;
    }
    return TTF_OpenFontRW(source, 1, 0);  // a bitmap font's first (only) size
}

// The bitmap fonts found whose every cell is one size, smallest first; one
// that cannot be read is left out.
void loadBitmapFonts() {
    for (const std::string& file : bitmapFontFiles()) {
        TTF_Font* font = openBitmapFont(file);
        if (font == nullptr) continue;
        int advance = 0;
        if (TTF_FontFaceIsFixedWidth(font) == 0 ||
            TTF_GlyphMetrics32(font, 'M', nullptr, nullptr, nullptr, nullptr, &advance) != 0 || advance <= 0) {
            TTF_CloseFont(font);
            continue;
        }
        w.bitmaps.push_back({font, file, advance, TTF_FontHeight(font)});
    }
    std::sort(w.bitmaps.begin(), w.bitmaps.end(), [](const BitmapFont& a, const BitmapFont& b) {
        return a.cellWidth * a.cellHeight < b.cellWidth * b.cellHeight;
    });
}

// The player's font, from the descriptor it was opened on before anything
// was shown (a copy of it, read from its start); the default one by name.
TTF_Font* loadFont(const OpenSettings& settings, int size) {
    if (settings.fontFd < 0) return TTF_OpenFont(w.fontFile.c_str(), size);
    const int copy = fcntl(settings.fontFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 || lseek(copy, 0, SEEK_SET) != 0) {
        SDL_SetError("%s", std::strerror(errno));
        if (copy >= 0) close(copy);
        return nullptr;
    }
    std::FILE* file = fdopen(copy, "rb");
    if (file == nullptr) {
        SDL_SetError("%s", std::strerror(errno));
        close(copy);
        return nullptr;
    }
    SDL_RWops* source = SDL_RWFromFP(file, SDL_TRUE);
    if (source == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    return TTF_OpenFontRW(source, 1, size);  // closes the source, whether it opens or not
}

}  // namespace

const char* videoDriverToTry() {
    for (const char* says : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(says);
        if (value != nullptr && *value != '\0') return nullptr;
    }
    return "KMSDRM";
}

bool drawsOnADisplay(const std::string& driver, bool byName) {
    if (driver != "offscreen" && driver != "dummy") return true;
    const char* named = std::getenv("SDL_VIDEODRIVER");
    return byName && named != nullptr && driver == named;
}

void openWindow(const OpenSettings& settings) {
    // SIGINT and SIGTERM stay the program's own (see window_backend.h).
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (const char* driver = videoDriverToTry()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    SDL_ClearError();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) cannotOpen("cannot open a window", "SDL's video did not start");
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!drawsOnADisplay(driver, true)) {
        std::fprintf(stderr, "tenlanes: no display to open a window on (SDL found only its '%s' video driver)\n",
                     driver);
        closeWindow();
        throw RunEnded(EndReason::NoTerminal);
    }
    // Where the driver has a framebuffer of its own (X11's shared memory),
    // the window's surface is that, made without OpenGL (which would load
    // Mesa and LLVM: seconds to start, a hundred megabytes, and more CPU
    // under a software OpenGL). Elsewhere (KMSDRM, Wayland) a renderer's
    // texture is the only surface there is, and SDL makes it. Set before
    // the first surface, which is when SDL looks; SDL_FRAMEBUFFER_ACCELERATION
    // in the environment still chooses otherwise.
    if (ownFramebuffer(driver)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    w.console = consoleDriver(driver);
    const std::string driverName = driver;
    gamepad::start();
    SDL_ClearError();
    if (TTF_Init() != 0) cannotOpen("cannot start SDL_ttf", "no reason given");
    w.fontFile = settings.fontFile.empty() ? defaultFontFile() : settings.fontFile;
    if (w.fontFile.empty()) {
        std::fputs("tenlanes: no monospace font found: install the Debian package fonts-dejavu-core, or "
                   "name a font with --font FILE\n", stderr);
        closeWindow();
        throw RunEnded(EndReason::NoTerminal);
    }
    SDL_ClearError();
    w.font = loadFont(settings, kOpeningFontSize);
    // The name the player gave is not repeated: it may hold anything.
    if (w.font == nullptr)
        cannotOpen(settings.fontFile.empty() ? "cannot read the font '" + w.fontFile + "'"
                                             : "cannot read the font given with --font",
                   "not a font");
    loadBitmapFonts();
    const CellSize opening = cellSizeAt(kOpeningFontSize), smallest = cellSizeAt(kSmallestFontSize);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Full screen by hand is made before the window shows, so that it never
    // shows at its opening size first. A console's window is full screen at
    // the display's mode, asked for or not.
    const bool fullByHand = settings.fullscreen && !w.console && fullscreenByHand();
    if (settings.fullscreen || w.console) flags |= fullByHand ? SDL_WINDOW_HIDDEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_ClearError();
    w.window = SDL_CreateWindow("Ten Lanes", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenCols * opening.width, kOpeningRows * opening.height, flags);
    if (w.window == nullptr)
        cannotOpen("cannot open a window", ("SDL's '" + driverName + "' video driver gave no window").c_str());
    // No smaller than the smallest cells there are.
    int smallestWidth = smallest.width, smallestHeight = smallest.height;
    if (!w.bitmaps.empty()) {
        smallestWidth = std::min(smallestWidth, w.bitmaps.front().cellWidth);
        smallestHeight = std::min(smallestHeight, w.bitmaps.front().cellHeight);
    }
    SDL_SetWindowMinimumSize(w.window, kScreenCols * smallestWidth, kScreenRows * smallestHeight);
    w.windowed = {0, 0, kScreenCols * opening.width, kOpeningRows * opening.height};
    SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
    if (fullByHand) {
        setFullscreen(true);
        SDL_ShowWindow(w.window);
    }
    blankCells(w.shown);
    w.dirty = true;
    // surfaceReady clears SDL's error before it asks for the surface.
    if (!surfaceReady())
        cannotOpen("cannot draw in the window",
                   ("SDL's '" + driverName + "' video driver gave no surface to draw on").c_str());
    const char* screenshot = std::getenv("TENLANES_SCREENSHOT");
    w.screenshot = screenshot != nullptr ? screenshot : "";
}

void closeWindow() {
    forgetCells();
    if (w.window != nullptr) SDL_DestroyWindow(w.window);
    if (w.font != nullptr) TTF_CloseFont(w.font);
    for (const BitmapFont& b : w.bitmaps) TTF_CloseFont(b.font);
    w = Window{};
    if (TTF_WasInit() != 0) TTF_Quit();
    gamepad::stop();
    SDL_Quit();
}

bool windowOpen() { return w.window != nullptr; }

void markDirty() { w.dirty = true; }

void coloursChanged() {
    forgetCells();
    w.dirty = true;
}

// A driver whose connection cannot be waited on is looked at this often.
constexpr int kLookStepMs = 5;

// The X server's connection; none on another driver, which never reaches
// Xlib.
const DisplayConnection& connection() {
    if (!w.connectionKnown && w.window != nullptr) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver != nullptr && std::strcmp(driver, "x11") == 0) w.connection = displayConnection(w.window);
        w.connectionKnown = true;
    }
    return w.connection;
}

void waitForDisplay(int ms) {
    if (ms <= 0) return;
    const int fd = connection().fd;
    if (fd < 0) {
        SDL_Delay(static_cast<Uint32>(std::min(ms, kLookStepMs)));
        return;
    }
    pollfd fds[] = {{fd, POLLIN, 0}, {guard::wakeFd(), POLLIN, 0}};
    poll(fds, fds[1].fd >= 0 ? 2 : 1, ms);
}

bool displayMayHaveSent() { return w.window == nullptr || displaySentSomething(connection()); }
void markExposed() { w.exposed = true; }

void redrawIfNeeded() {
    if (!w.dirty && !w.exposed) return;
    if (!surfaceReady()) return;
    if (w.dirty) {
        redrawAll();
        return;
    }
    SDL_UpdateWindowSurface(w.window);
    w.exposed = false;
}

void showFrame(const Frame& frame) {
    if (frame.hintChanged && frame.hint != w.hint) {
        // A hint that comes or goes moves the picture by half a row.
        if (w.hint.empty() != frame.hint.empty()) w.width = 0;
        w.hint = std::string(frame.hint);
        w.dirty = true;
    }
    if (!surfaceReady()) return;
    if (w.dirty || frame.everyCell || frame.changes == nullptr) {
        w.shown = frame.cells;
        redrawAll();
    } else {
        SDL_Rect places[kScreenRows + 1];
        int n = 0;
        if (SDL_MUSTLOCK(w.surface)) SDL_LockSurface(w.surface);
        for (int r = 0; r < kScreenRows; ++r) {
            const RowChange change = frame.changes[r];
            if (change.first >= change.end) continue;
            std::copy(&frame.cells.cells[r][change.first], &frame.cells.cells[r][change.end], &w.shown.cells[r][change.first]);
            drawRun(r, change.first, change.end);
            places[n++] = rowPlace(r, change.first, change.end);
        }
        if (frame.hintChanged && w.hintRow) {
            drawHint();
            places[n++] = {0, w.top + kScreenRows * w.cellHeight, w.width, w.cellHeight};
        }
        if (SDL_MUSTLOCK(w.surface)) SDL_UnlockSurface(w.surface);
        if (n > 0) SDL_UpdateWindowSurfaceRects(w.window, places, n);
    }
    writeScreenshotOnce();
}

void toggleFullscreen() {
    if (w.window == nullptr) return;
    setFullscreen(!(w.fullByHand || (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0));
}

Readback readBack() {
    Readback shot;
    if (!surfaceReady()) return shot;
    redrawIfNeeded();
    shot.width = w.width;
    shot.height = w.height;
    shot.left = w.left;
    shot.top = w.top;
    shot.cellWidth = w.cellWidth;
    shot.cellHeight = w.cellHeight;
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
    if (SDL_MUSTLOCK(w.surface)) SDL_LockSurface(w.surface);
    const int converted = SDL_ConvertPixels(w.width, w.height, w.surface->format->format, w.surface->pixels,
                                            w.surface->pitch, SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(), w.width * 4);
    if (SDL_MUSTLOCK(w.surface)) SDL_UnlockSurface(w.surface);
    if (converted != 0) return Readback{};
    for (std::uint32_t& p : shot.pixels) p &= 0xffffff;
    return shot;
}

std::uint32_t cellShown(int row, int col) { return w.shown.cells[row][col]; }

std::string fontFileInUse() { return w.drawingFile != nullptr ? *w.drawingFile : w.fontFile; }
int fontSizeInUse() { return w.fontSize; }

}  // namespace platform::window
