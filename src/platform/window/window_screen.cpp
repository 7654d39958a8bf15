// The window's picture: every cell drawn from a glyph atlas made once per
// cell size, into a canvas texture of 80 x 25 cells that keeps what it
// shows, so that a picture that changes in a few cells (a countdown) costs
// only those cells, and one copy of the canvas to the window. The cell size
// is the largest whole number of pixels that fits the window; the canvas is
// centred, with black around it.
#include <SDL.h>
#include <SDL_ttf.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "palette.h"        // the window's own, not published
#include "window_screen.h"  // the window's own, not published
#include "platform/ncurses/session.h"
#include "platform/sdl/gamepad.h"
#include "platform/window/window.h"

namespace platform::window {

ScreenCells picture;

ScreenCells* drawTarget = &picture;

namespace {

// The picture as the last showPicture took it.
ScreenCells shown;
std::function<void()> overlay;
// What a program's screen draws; a cell left 0 shows the picture under it.
ScreenCells overlayCells;

void drawIntoOverlay(const std::function<void()>& draw) {
    blankCells(overlayCells);
    drawTarget = &overlayCells;
    draw();
    drawTarget = &picture;
}

using session::EndReason;
using session::RunEnded;

Settings settings;

// The printable ASCII characters, the only ones the game writes.
constexpr int kFirstGlyph = 33, kLastGlyph = 126;
constexpr int kGlyphs = kLastGlyph - kFirstGlyph + 1;
// Font sizes in pixels: the window opens with cells of the first and may not
// shrink below cells of the second.
constexpr int kOpeningFontSize = 16, kSmallestFontSize = 8, kLargestFontSize = 512;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    TTF_Font* font = nullptr;
    std::string fontFile;
    SDL_Texture* atlas = nullptr;
    SDL_Texture* canvas = nullptr;
    int fontSize = 0;
    int cellWidth = 0, cellHeight = 0;
    int outputWidth = 0, outputHeight = 0;
    bool dirty = true;
    // Full screen made here rather than by SDL (see fullscreenByHand), and
    // the window's place and size to go back to.
    int byHand = -1;  // not asked yet
    bool fullByHand = false;
    SDL_Rect windowed{};
    ScreenCells drawn;  // what the canvas holds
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

bool fits(int size, int width, int height) {
    const CellSize cell = cellSizeAt(size);
    return cell.width * kScreenCols <= width && cell.height * kScreenRows <= height;
}

// The largest font size whose cells fit the window, and never below the
// smallest.
int fittingFontSize(int width, int height) {
    int low = kSmallestFontSize, high = kLargestFontSize;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle, width, height))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void destroyTextures() {
    if (w.atlas != nullptr) SDL_DestroyTexture(w.atlas);
    if (w.canvas != nullptr) SDL_DestroyTexture(w.canvas);
    w.atlas = w.canvas = nullptr;
}

// One row of white glyphs on transparency, each in its cell; the colour
// comes from the texture's colour modulation when a cell is drawn.
SDL_Texture* makeAtlas() {
    SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, kGlyphs * w.cellWidth, w.cellHeight, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (atlas == nullptr) return nullptr;
    SDL_FillRect(atlas, nullptr, 0);
    const SDL_Color white{255, 255, 255, 255};
    for (int i = 0; i < kGlyphs; ++i) {
        SDL_Surface* glyph = TTF_RenderGlyph32_Blended(w.font, static_cast<Uint32>(kFirstGlyph + i), white);
        if (glyph == nullptr) continue;
        SDL_SetSurfaceBlendMode(glyph, SDL_BLENDMODE_NONE);
        SDL_Rect from{0, 0, std::min(glyph->w, w.cellWidth), std::min(glyph->h, w.cellHeight)};
        SDL_Rect to{i * w.cellWidth, 0, from.w, from.h};
        SDL_BlitSurface(glyph, &from, atlas, &to);
        SDL_FreeSurface(glyph);
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(w.renderer, atlas);
    SDL_FreeSurface(atlas);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

// Cells, atlas and canvas for the window's size now.
void layOut() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(w.renderer, &width, &height);
    const int size = fittingFontSize(width, height);
    w.outputWidth = width;
    w.outputHeight = height;
    if (size != w.fontSize || w.atlas == nullptr) {
        destroyTextures();
        w.fontSize = size;
        const CellSize cell = cellSizeAt(size);
        w.cellWidth = cell.width;
        w.cellHeight = cell.height;
        w.atlas = makeAtlas();
        w.canvas = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     kScreenCols * w.cellWidth, kScreenRows * w.cellHeight);
    }
    w.dirty = true;
}

SDL_Rect canvasPlace() {
    const int width = kScreenCols * w.cellWidth, height = kScreenRows * w.cellHeight;
    return {(w.outputWidth - width) / 2, (w.outputHeight - height) / 2, width, height};
}

void setDrawColour(std::uint32_t rgb) {
    SDL_SetRenderDrawColor(w.renderer, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb), 255);
}

void drawCell(int row, int col, Cell c) {
    const SDL_Rect place{col * w.cellWidth, row * w.cellHeight, w.cellWidth, w.cellHeight};
    setDrawColour(backgroundOf(c));
    SDL_RenderFillRect(w.renderer, &place);
    const int ch = static_cast<unsigned char>(cellChar(c));
    if (ch < kFirstGlyph || ch > kLastGlyph || w.atlas == nullptr) return;
    const std::uint32_t rgb = foregroundOf(c);
    SDL_SetTextureColorMod(w.atlas, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb));
    const SDL_Rect glyph{(ch - kFirstGlyph) * w.cellWidth, 0, w.cellWidth, w.cellHeight};
    SDL_RenderCopy(w.renderer, w.atlas, &glyph, &place);
}

// The canvas brought up to the picture: every cell when dirty, else the
// cells that changed. False when nothing changed.
bool updateCanvas() {
    if (!w.dirty && std::memcmp(&w.drawn, &shown, sizeof shown) == 0) return false;
    SDL_SetRenderTarget(w.renderer, w.canvas);
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenCols; ++c)
            if (w.dirty || w.drawn.cells[r][c] != shown.cells[r][c]) drawCell(r, c, shown.cells[r][c]);
    SDL_SetRenderTarget(w.renderer, nullptr);
    w.drawn = shown;
    return true;
}

// The canvas on the window's back buffer, black around it.
void composeFrame() {
    setDrawColour(0);
    SDL_RenderClear(w.renderer);
    const SDL_Rect place = canvasPlace();
    SDL_RenderCopy(w.renderer, w.canvas, nullptr, &place);
}

// The player's font, from the descriptor it was opened on before anything
// was shown (a copy of it, read from its start); the default one by name.
TTF_Font* loadFont(int size) {
    if (settings.fontFile.empty()) return TTF_OpenFont(w.fontFile.c_str(), size);
    if (settings.fontFd < 0) {  // named, but not opened yet
        const FontFile named = openFontFile(settings.fontFile);
        if (named.fd < 0) {
            SDL_SetError("%s", named.problem.c_str());
            return nullptr;
        }
        settings.fontFd = named.fd;
    }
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

[[noreturn]] void cannotOpen(const char* what) {
    std::fprintf(stderr, "tenlanes: %s: %s\n", what, SDL_GetError());
    closeWindow();
    throw RunEnded(EndReason::NoTerminal);
}

// TENLANES_SCREENSHOT=FILE writes the first picture shown to FILE as a
// PNG: how the README's picture of the window is made (tools/screenshot.sh).
void writeScreenshotOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* path = std::getenv("TENLANES_SCREENSHOT");
    if (path == nullptr || *path == '\0') return;
    if (!writePng(readBack(), path)) std::fprintf(stderr, "tenlanes: cannot write the screenshot '%s'\n", path);
}

}  // namespace

void configure(Settings s) { settings = std::move(s); }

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

void openWindow() {
    // SIGINT and SIGTERM stay the program's own (see window.h).
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    if (const char* driver = videoDriverToTry()) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    // A picture that changes in a few cells a tick needs no GPU: SDL's own
    // software renderer straight into the window (X11 shared memory), not
    // through an OpenGL texture, which would load Mesa and LLVM (seconds to
    // start, a hundred megabytes, and more CPU under a software OpenGL).
    // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment
    // still choose otherwise.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) cannotOpen("cannot open a window");
    if (!drawsOnADisplay(SDL_GetCurrentVideoDriver(), true)) {
        std::fprintf(stderr, "tenlanes: no display to open a window on (SDL found only its '%s' video driver)\n",
                     SDL_GetCurrentVideoDriver());
        closeWindow();
        throw RunEnded(EndReason::NoTerminal);
    }
    gamepad::start();
    if (TTF_Init() != 0) cannotOpen("cannot start SDL_ttf");
    w.fontFile = settings.fontFile.empty() ? defaultFontFile() : settings.fontFile;
    if (w.fontFile.empty()) {
        std::fputs("tenlanes: no monospace font found: install the Debian package fonts-dejavu-core, or "
                   "name a font with --font FILE\n", stderr);
        closeWindow();
        throw RunEnded(EndReason::NoTerminal);
    }
    w.font = loadFont(kOpeningFontSize);
    // The name the player gave is not repeated: it may hold anything.
    if (w.font == nullptr)
        cannotOpen(settings.fontFile.empty() ? ("cannot read the font '" + w.fontFile + "'").c_str()
                                             : "cannot read the font given with --font");
    const CellSize opening = cellSizeAt(kOpeningFontSize), smallest = cellSizeAt(kSmallestFontSize);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Full screen by hand is made before the window shows, so that it never
    // shows at its opening size first.
    const bool fullByHand = settings.fullscreen && fullscreenByHand();
    if (settings.fullscreen) flags |= fullByHand ? SDL_WINDOW_HIDDEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    w.window = SDL_CreateWindow("Ten Lanes", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                kScreenCols * opening.width, kScreenRows * opening.height, flags);
    if (w.window == nullptr) cannotOpen("cannot open a window");
    SDL_SetWindowMinimumSize(w.window, kScreenCols * smallest.width, kScreenRows * smallest.height);
    w.windowed = {0, 0, kScreenCols * opening.width, kScreenRows * opening.height};
    SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
    if (fullByHand) {
        setFullscreen(true);
        SDL_ShowWindow(w.window);
    }
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (w.renderer == nullptr) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (w.renderer == nullptr) cannotOpen("cannot draw in the window");
    blankCells(picture);
    blankCells(shown);
    layOut();
    if (w.canvas == nullptr || w.atlas == nullptr) cannotOpen("cannot make the window's picture");
}

void closeWindow() {
    destroyTextures();
    if (w.renderer != nullptr) SDL_DestroyRenderer(w.renderer);
    if (w.window != nullptr) SDL_DestroyWindow(w.window);
    if (w.font != nullptr) TTF_CloseFont(w.font);
    w = Window{};
    if (TTF_WasInit() != 0) TTF_Quit();
    gamepad::stop();
    SDL_Quit();
}

bool windowOpen() { return w.window != nullptr; }

void markDirty() { w.dirty = true; }

void show() {
    if (w.renderer == nullptr) return;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(w.renderer, &width, &height);
    if (width != w.outputWidth || height != w.outputHeight) layOut();
    const bool wasDirty = w.dirty;
    if (!updateCanvas() && !wasDirty) return;
    w.dirty = false;
    composeFrame();
    SDL_RenderPresent(w.renderer);
}

void setOverlay(std::function<void()> draw) { overlay = std::move(draw); }

void showPicture() {
    shown = picture;
    if (overlay) {
        drawIntoOverlay(overlay);
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenCols; ++c)
                if (overlayCells.cells[r][c] != 0) shown.cells[r][c] = overlayCells.cells[r][c];
    }
    show();
    writeScreenshotOnce();
}

void showAlone(const std::function<void()>& draw) {
    drawIntoOverlay(draw);
    shown = overlayCells;
    show();
}

void toggleFullscreen() {
    if (w.window == nullptr) return;
    setFullscreen(!(w.fullByHand || (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0));
}

Readback readBack() {
    Readback shot;
    if (w.renderer == nullptr) return shot;
    show();
    composeFrame();
    shot.width = w.outputWidth;
    shot.height = w.outputHeight;
    const SDL_Rect place = canvasPlace();
    shot.left = place.x;
    shot.top = place.y;
    shot.cellWidth = w.cellWidth;
    shot.cellHeight = w.cellHeight;
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
    if (SDL_RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.pixels.data(),
                             shot.width * 4) != 0)
        return Readback{};
    for (std::uint32_t& p : shot.pixels) p &= 0xffffff;
    return shot;
}

std::uint32_t cellShown(int row, int col) { return shown.cells[row][col]; }

std::string fontFileInUse() { return w.fontFile; }
int fontSizeInUse() { return w.fontSize; }

}  // namespace platform::window
