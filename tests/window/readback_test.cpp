// The window's first picture of a seeded game, read back from the window's
// surface under the offscreen video driver, against the cells the game drew:
// every cell's colours, and a few glyphs pixel for pixel against the font's
// own rendering; the same picture at fixed window sizes, and in full screen
// and back; and at the small screens of handhelds, in a bitmap font, read
// back cell by cell as tenlanes-sim gives the picture.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/main_loop.h"
#include "platform/front_ends.h"
#include "platform/screen_cells.h"
#include "platform/terminal.h"
#include "platform/window/window.h"

namespace {

namespace window = platform::window;
using platform::Cell;
using platform::kScreenCols;
using platform::kScreenRows;

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xff); }

// Each channel of `p` lies between those of `a` and `b`, give or take the
// rounding of a blend.
bool between(std::uint32_t p, std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int lo = std::min(channel(a, shift), channel(b, shift)) - 2;
        const int hi = std::max(channel(a, shift), channel(b, shift)) + 2;
        if (channel(p, shift) < lo || channel(p, shift) > hi) return false;
    }
    return true;
}

bool near(std::uint32_t p, std::uint32_t q, int by) {
    for (int shift : {0, 8, 16})
        if (std::abs(channel(p, shift) - channel(q, shift)) > by) return false;
    return true;
}

class FirstPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::useFrontEnd(window::kBackend);
        startUp(42);
        runTick();
        shot = new window::Readback(window::readBack());
    }
    static void TearDownTestSuite() {
        platform::closeScreen();
        delete shot;
    }

    static std::uint32_t pixel(int row, int col, int x, int y) {
        const int px = shot->left + col * shot->cellWidth + x;
        const int py = shot->top + row * shot->cellHeight + y;
        return shot->pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(shot->width) +
                            static_cast<std::size_t>(px)];
    }

    static window::Readback* shot;
};

window::Readback* FirstPicture::shot = nullptr;

// Every cell of `shot` shows its colours: a blank cell its background
// alone, any other its background and blends of it with the foreground,
// which the glyph reaches somewhere. Small cells draw thin strokes (* and |)
// as blends only: `fullStrokes` false asks only that the glyph shows.
void expectEveryCellsColours(const window::Readback& shot, bool fullStrokes = true) {
    ASSERT_FALSE(shot.pixels.empty()) << SDL_GetError();
    ASSERT_GT(shot.cellWidth, 0);
    const auto pixel = [&](int row, int col, int x, int y) {
        const int px = shot.left + col * shot.cellWidth + x;
        const int py = shot.top + row * shot.cellHeight + y;
        return shot.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(shot.width) +
                           static_cast<std::size_t>(px)];
    };
    int glyphCells = 0;
    for (int r = 0; r < platform::kScreenRows; ++r)
        for (int c = 0; c < platform::kScreenCols; ++c) {
            const Cell cell = window::cellShown(r, c);
            const std::uint32_t fg = window::foregroundOf(cell), bg = window::backgroundOf(cell);
            const char ch = platform::cellChar(cell);
            const bool blank = ch == '\0' || ch == ' ';
            bool sawForeground = false;
            for (int y = 0; y < shot.cellHeight; ++y)
                for (int x = 0; x < shot.cellWidth; ++x) {
                    const std::uint32_t p = pixel(r, c, x, y);
                    if (blank) {
                        ASSERT_EQ(p, bg) << "row " << r << " col " << c << " x " << x << " y " << y;
                    } else {
                        ASSERT_TRUE(between(p, bg, fg)) << "row " << r << " col " << c << " '" << ch << "' pixel "
                                                        << std::hex << p << " fg " << fg << " bg " << bg;
                        sawForeground = sawForeground || (fullStrokes ? near(p, fg, 24) : p != bg);
                    }
                }
            if (!blank) {
                EXPECT_TRUE(sawForeground) << "row " << r << " col " << c << " '" << ch << "'";
                ++glyphCells;
            }
        }
    EXPECT_GT(glyphCells, 500);  // the first picture is mostly drawn
}

void expectBlackAround(const window::Readback& shot) {
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const bool inside = x >= shot.left && x < shot.left + platform::kScreenCols * shot.cellWidth &&
                                y >= shot.top && y < shot.top + platform::kScreenRows * shot.cellHeight;
            if (!inside) {
                ASSERT_EQ(shot.pixels[static_cast<std::size_t>(y * shot.width + x)], 0u) << x << "," << y;
            }
        }
}

// The whole picture lies inside the window, in the middle,
// with cells as large as fit.
void expectFittedAndCentred(const window::Readback& shot) {
    const int width = platform::kScreenCols * shot.cellWidth, height = platform::kScreenRows * shot.cellHeight;
    EXPECT_GE(shot.left, 0);
    EXPECT_GE(shot.top, 0);
    EXPECT_LE(shot.left + width, shot.width);
    EXPECT_LE(shot.top + height, shot.height);
    EXPECT_EQ(shot.left, (shot.width - width) / 2);
    EXPECT_EQ(shot.top, (shot.height - height) / 2);
}

TEST_F(FirstPicture, EveryCellShowsItsColours) { expectEveryCellsColours(*shot); }

TEST_F(FirstPicture, TheBlackAroundThePictureIsBlack) { expectBlackAround(*shot); }

// The window SDL opened for the game: the only one.
SDL_Window* gameWindow() {
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* found = SDL_GetWindowFromID(id)) return found;
    return nullptr;
}

// A key pressed in the window, and taken by a wait of the game's.
void press(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(gameWindow());
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    platform::sleepMs(1);
}

// The same first picture, in a window of its own that the tests resize.
class PictureAtSizes : public FirstPicture {};

TEST_F(PictureAtSizes, TheCellsFollowTheSizeOfTheWindow) {
    SDL_Window* window = gameWindow();
    ASSERT_NE(window, nullptr);
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{800, 475}, Size{801, 476}, Size{640, 400}, Size{1024, 768}, Size{1366, 768},
                            Size{1920, 1080}, Size{2000, 480}, Size{700, 1000}, Size{799, 474}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        SDL_SetWindowSize(window, size.width, size.height);
        platform::sleepMs(1);  // the size change, as the game sees it
        const window::Readback at = window::readBack();
        int outputWidth = 0, outputHeight = 0;
        SDL_GetWindowSizeInPixels(window, &outputWidth, &outputHeight);
        EXPECT_EQ(at.width, outputWidth);
        EXPECT_EQ(at.height, outputHeight);
        EXPECT_EQ(at.width, size.width);
        EXPECT_EQ(at.height, size.height);
        expectFittedAndCentred(at);
        expectEveryCellsColours(at, false);
        expectBlackAround(at);
    }
}

// Full screen and back, by F11 or Alt+Enter, twice each: the window as large
// as the display with cells to fit it, then the very picture it had.
TEST_F(PictureAtSizes, FullScreenAndBackGivesTheSamePicture) {
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
    const window::Readback before = window::readBack();
    ASSERT_FALSE(before.pixels.empty());
    for (const SDL_Keymod mod : {KMOD_NONE, KMOD_LALT})
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(std::string(mod == KMOD_NONE ? "F11" : "Alt+Enter") + ", time " + std::to_string(time));
            press(mod == KMOD_NONE ? SDLK_F11 : SDLK_RETURN, mod);
            const window::Readback full = window::readBack();
            EXPECT_EQ(full.width, display.w);
            EXPECT_EQ(full.height, display.h);
            EXPECT_GT(full.cellHeight, before.cellHeight);
            expectFittedAndCentred(full);
            expectEveryCellsColours(full);
            expectBlackAround(full);
            press(mod == KMOD_NONE ? SDLK_F11 : SDLK_RETURN, mod);
            const window::Readback back = window::readBack();
            EXPECT_EQ(back.width, before.width);
            EXPECT_EQ(back.height, before.height);
            EXPECT_EQ(back.cellWidth, before.cellWidth);
            EXPECT_TRUE(back.pixels == before.pixels);
        }
}

TEST_F(FirstPicture, GlyphsAreTheFontsOwn) {
    TTF_Font* font = TTF_OpenFont(window::fontFileInUse().c_str(), window::fontSizeInUse());
    ASSERT_NE(font, nullptr) << TTF_GetError();
    int checked = 0;
    // The first cell of each kind of character the picture shows, up to a few.
    std::string seen;
    for (int r = 0; r < platform::kScreenRows && checked < 12; ++r)
        for (int c = 0; c < platform::kScreenCols && checked < 12; ++c) {
            const Cell cell = window::cellShown(r, c);
            const char ch = platform::cellChar(cell);
            if (ch <= ' ' || seen.find(ch) != std::string::npos) continue;
            seen += ch;
            SDL_Surface* glyph =
                TTF_RenderGlyph32_Blended(font, static_cast<unsigned char>(ch), SDL_Color{255, 255, 255, 255});
            ASSERT_NE(glyph, nullptr);
            SDL_Surface* argb = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(glyph);
            ASSERT_NE(argb, nullptr);
            const std::uint32_t fg = window::foregroundOf(cell), bg = window::backgroundOf(cell);
            for (int y = 0; y < shot->cellHeight; ++y)
                for (int x = 0; x < shot->cellWidth; ++x) {
                    int alpha = 0;
                    if (x < argb->w && y < argb->h)
                        alpha = static_cast<int>(
                            static_cast<const std::uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24);
                    std::uint32_t expected = 0;
                    for (int shift : {0, 8, 16})
                        expected |= static_cast<std::uint32_t>(
                                        (channel(fg, shift) * alpha + channel(bg, shift) * (255 - alpha) + 127) / 255)
                                    << shift;
                    ASSERT_TRUE(near(pixel(r, c, x, y), expected, 3))
                        << "'" << ch << "' at row " << r << " col " << c << " pixel " << x << "," << y << ": "
                        << std::hex << pixel(r, c, x, y) << " expected " << expected;
                }
            SDL_FreeSurface(argb);
            ++checked;
        }
    TTF_CloseFont(font);
    EXPECT_GE(checked, 8);
}

// tenlanes-sim's first picture of the game of seed 42: each cell's
// character, colour pair and boldness, from its frame's 25 lines of
// characters and 25 of colours (0 to 6 a pair, a to g the same in bold).
std::vector<Cell> simFirstPicture() {
    std::vector<Cell> cells;
    std::FILE* sim = popen(TENLANES_SIM " --seed 42 --ticks 1 --frames", "r");
    if (sim == nullptr) return cells;
    std::vector<std::string> lines;
    std::array<char, 256> line{};
    while (lines.size() < 1 + 2 * kScreenRows && std::fgets(line.data(), line.size(), sim) != nullptr) {
        std::string text(line.data());
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(text);
    }
    pclose(sim);
    if (lines.size() != 1 + 2 * kScreenRows || !lines[0].starts_with("frame 1 ")) return cells;
    for (int r = 0; r < kScreenRows; ++r) {
        const std::string& chars = lines[static_cast<std::size_t>(1 + r)];
        const std::string& colours = lines[static_cast<std::size_t>(1 + kScreenRows + r)];
        if (chars.size() != kScreenCols || colours.size() != kScreenCols) return {};
        for (int c = 0; c < kScreenCols; ++c) {
            const char colour = colours[static_cast<std::size_t>(c)];
            const bool bold = colour >= 'a';
            const int pair = bold ? colour - 'a' : colour - '0';
            cells.push_back(platform::cell(chars[static_cast<std::size_t>(c)],
                                           platform::colourPair(pair) | (bold ? platform::kBold : 0)));
        }
    }
    return cells;
}

// Which pixels of a cell each printable character's glyph covers in the
// bitmap font `file`: all of a pixel or none of it.
using Mask = std::vector<bool>;
std::map<Mask, char> glyphMasks(const std::string& file, int cellWidth, int cellHeight) {
    std::map<Mask, char> masks;
    TTF_Font* font = TTF_OpenFont(file.c_str(), 0);
    if (font == nullptr) return masks;
    for (int ch = 33; ch <= 126; ++ch) {
        SDL_Surface* glyph = TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(ch), SDL_Color{255, 255, 255, 255});
        SDL_Surface* argb = glyph != nullptr ? SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        SDL_FreeSurface(glyph);
        if (argb == nullptr) continue;
        Mask mask(static_cast<std::size_t>(cellWidth * cellHeight), false);
        for (int y = 0; y < std::min(cellHeight, argb->h); ++y)
            for (int x = 0; x < std::min(cellWidth, argb->w); ++x)
                mask[static_cast<std::size_t>(y * cellWidth + x)] =
                    (static_cast<const std::uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24) >= 128;
        SDL_FreeSurface(argb);
        masks.emplace(mask, static_cast<char>(ch));
    }
    TTF_CloseFont(font);
    return masks;
}

// The small screens of handhelds, down to 320 x 240: the whole picture, in
// the bitmap font's cells, every cell as tenlanes-sim gives it, read back
// from its pixels alone: each pixel its background or its foreground, and
// the foreground's pixels the glyph of exactly one character, the cell's.
TEST_F(PictureAtSizes, AHandheldsScreenShowsEveryCellReadably) {
    const std::vector<Cell> expected = simFirstPicture();
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kScreenRows * kScreenCols)) << TENLANES_SIM;
    SDL_Window* window = gameWindow();
    ASSERT_NE(window, nullptr);
    struct Screen {
        int width, height, cellWidth, cellHeight;
    };
    for (const Screen screen : {Screen{320, 240, 4, 6}, Screen{400, 240, 5, 8}, Screen{480, 240, 6, 9}}) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        SDL_SetWindowSize(window, screen.width, screen.height);
        platform::sleepMs(1);
        const window::Readback at = window::readBack();
        ASSERT_EQ(at.width, screen.width);
        ASSERT_EQ(at.height, screen.height);
        ASSERT_EQ(at.cellWidth, screen.cellWidth);
        ASSERT_EQ(at.cellHeight, screen.cellHeight);
        EXPECT_EQ(window::fontSizeInUse(), 0);  // a bitmap font's one size
        expectFittedAndCentred(at);
        expectBlackAround(at);
        const std::map<Mask, char> masks = glyphMasks(window::fontFileInUse(), at.cellWidth, at.cellHeight);
        ASSERT_EQ(masks.size(), 94u) << "two printable characters look alike in " << window::fontFileInUse();
        int read = 0;
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenCols; ++c) {
                const Cell want = expected[static_cast<std::size_t>(r * kScreenCols + c)];
                const std::uint32_t fg = window::foregroundOf(want), bg = window::backgroundOf(want);
                Mask mask(static_cast<std::size_t>(at.cellWidth * at.cellHeight), false);
                for (int y = 0; y < at.cellHeight; ++y)
                    for (int x = 0; x < at.cellWidth; ++x) {
                        const std::uint32_t p = at.pixels[static_cast<std::size_t>(
                            (at.top + r * at.cellHeight + y) * at.width + at.left + c * at.cellWidth + x)];
                        ASSERT_TRUE(p == fg || p == bg) << "row " << r << " col " << c << " pixel " << x << "," << y
                                                        << ": " << std::hex << p << " fg " << fg << " bg " << bg;
                        mask[static_cast<std::size_t>(y * at.cellWidth + x)] = p == fg && fg != bg;
                    }
                const auto found = masks.find(mask);
                const char shown = found != masks.end() ? found->second : ' ';
                ASSERT_EQ(shown, platform::shownChar(want)) << "row " << r << " col " << c;
                if (shown != ' ') ++read;
            }
        EXPECT_GT(read, 500);
    }
}

}  // namespace
