// The window's first picture of a seeded game, read back from SDL's
// renderer under the offscreen video driver, against the cells the game drew:
// every cell's colours, and a few glyphs pixel for pixel against the font's
// own rendering.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/main_loop.h"
#include "platform/seam_calls.h"
#include "platform/terminal.h"
#include "platform/window/window.h"

namespace {

namespace window = platform::window;
using platform::Cell;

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
        window::configure({});
        platform::useSeamCalls(window::windowSeam());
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

TEST_F(FirstPicture, EveryCellShowsItsColours) {
    ASSERT_FALSE(shot->pixels.empty()) << SDL_GetError();
    ASSERT_GT(shot->cellWidth, 0);
    int glyphCells = 0;
    for (int r = 0; r < platform::kScreenRows; ++r)
        for (int c = 0; c < platform::kScreenCols; ++c) {
            const Cell cell = window::cellShown(r, c);
            const std::uint32_t fg = window::foregroundOf(cell), bg = window::backgroundOf(cell);
            const char ch = platform::cellChar(cell);
            const bool blank = ch == '\0' || ch == ' ';
            bool sawForeground = false;
            for (int y = 0; y < shot->cellHeight; ++y)
                for (int x = 0; x < shot->cellWidth; ++x) {
                    const std::uint32_t p = pixel(r, c, x, y);
                    if (blank) {
                        ASSERT_EQ(p, bg) << "row " << r << " col " << c << " x " << x << " y " << y;
                    } else {
                        ASSERT_TRUE(between(p, bg, fg)) << "row " << r << " col " << c << " '" << ch << "' pixel "
                                                        << std::hex << p << " fg " << fg << " bg " << bg;
                        sawForeground = sawForeground || near(p, fg, 24);
                    }
                }
            if (!blank) {
                EXPECT_TRUE(sawForeground) << "row " << r << " col " << c << " '" << ch << "'";
                ++glyphCells;
            }
        }
    EXPECT_GT(glyphCells, 500);  // the first picture is mostly drawn
}

TEST_F(FirstPicture, TheBlackAroundThePictureIsBlack) {
    for (int y = 0; y < shot->height; ++y)
        for (int x = 0; x < shot->width; ++x) {
            const bool inside = x >= shot->left && x < shot->left + platform::kScreenCols * shot->cellWidth &&
                                y >= shot->top && y < shot->top + platform::kScreenRows * shot->cellHeight;
            if (!inside) {
                ASSERT_EQ(shot->pixels[static_cast<std::size_t>(y * shot->width + x)], 0u);
            }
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

}  // namespace
