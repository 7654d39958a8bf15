// The headless front end: its screen is the canvas's picture, its keys a
// script the key feed reads, its frames a hook's, and its sleeps return at
// once (the seam counts them).
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/canvas.h"
#include "platform/front_ends.h"
#include "platform/headless/headless.h"
#include "platform/key_feed.h"
#include "platform/screen_cells.h"
#include "platform/seam.h"
#include "platform/terminal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

using headless::KeyEvent;
using headless::ScreenCell;

struct Headless {
    std::function<void()> frameHook;
    std::vector<std::string> log;
};

Headless term;

const ScreenCells& screen() { return canvas::picture; }

// A row's characters (a NUL shows as a blank) and attribute codes ('0' + pair,
// or 'a' + pair in bold), 16 cells at a time where the machine has SSE2. The
// plain loops say the same one cell at a time.
constexpr int kBlock = 16;
static_assert(kScreenCols % kBlock == 0);

#if defined(__SSE2__)
// Four vectors of four cells each, cut to their low bytes, as 16 bytes.
__m128i lowBytes(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m128i low = _mm_set1_epi32(0xff);
    return _mm_packus_epi16(_mm_packs_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low)),
                            _mm_packs_epi32(_mm_and_si128(c, low), _mm_and_si128(d, low)));
}

// Eight cells' pair and bold bit (bits 8..16) as 16-bit numbers.
__m128i looksOf(__m128i a, __m128i b) {
    const __m128i look = _mm_set1_epi32(0x1ff);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 8), look), _mm_and_si128(_mm_srli_epi32(b, 8), look));
}

// Their codes: '0' + pair + ('a' - '0') * bold, kept to a byte.
__m128i codesOf(__m128i looks) {
    const __m128i pair = _mm_and_si128(looks, _mm_set1_epi16(0xff));
    const __m128i bold = _mm_mullo_epi16(_mm_srli_epi16(looks, 8), _mm_set1_epi16('a' - '0'));
    return _mm_and_si128(_mm_add_epi16(_mm_add_epi16(pair, bold), _mm_set1_epi16('0')), _mm_set1_epi16(0xff));
}
#endif

void textOfRow(const Cell* cells, char* out) {
#if defined(__SSE2__)
    for (int c = 0; c < kScreenCols; c += kBlock) {
        const auto* in = reinterpret_cast<const __m128i*>(cells + c);
        const __m128i text = lowBytes(_mm_loadu_si128(in), _mm_loadu_si128(in + 1), _mm_loadu_si128(in + 2),
                                      _mm_loadu_si128(in + 3));
        const __m128i nul = _mm_cmpeq_epi8(text, _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c),
                         _mm_or_si128(text, _mm_and_si128(nul, _mm_set1_epi8(' '))));
    }
#else
    for (int c = 0; c < kScreenCols; ++c) out[c] = shownChar(cells[c]);
#endif
}

void codesOfRow(const Cell* cells, char* out) {
#if defined(__SSE2__)
    for (int c = 0; c < kScreenCols; c += kBlock) {
        const auto* in = reinterpret_cast<const __m128i*>(cells + c);
        const __m128i first = codesOf(looksOf(_mm_loadu_si128(in), _mm_loadu_si128(in + 1)));
        const __m128i second = codesOf(looksOf(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(first, second));
    }
#else
    for (int c = 0; c < kScreenCols; ++c)
        out[c] = static_cast<char>((cellBold(cells[c]) ? 'a' : '0') + cellPair(cells[c]));
#endif
}

void show(const Frame&) {
    if (term.frameHook) term.frameHook();
}

void logCall(const ScreenSetUp&, std::string_view call) { term.log.emplace_back(call); }

}  // namespace

namespace headless {

// Scripts hold only the game's key codes, never a key of the program's own,
// so no screen of the program's ever stands here: the simulator's pictures
// are the game's. Tests draw the screens straight onto this screen instead.
constexpr Backend kBackend{.name = "headless", .setUp = logCall, .show = show};

ScreenCell cellAt(int row, int col) {
    const Cell c = screen().cells[row][col];
    return ScreenCell{shownChar(c), static_cast<std::uint8_t>(cellPair(c)), cellBold(c)};
}

void writeRowText(int row, char* out) { textOfRow(screen().cells[row], out); }

void writeRowAttributes(int row, char* out) { codesOfRow(screen().cells[row], out); }

std::string rowText(int row) {
    std::string out(kScreenCols, ' ');
    writeRowText(row, out.data());
    return out;
}

std::string rowAttributes(int row) {
    std::string out(kScreenCols, '0');
    writeRowAttributes(row, out.data());
    return out;
}

std::string shownRowText(int row) {
    std::string out(kScreenCols, ' ');
    textOfRow(canvas::lastShown().cells.cells[row], out.data());
    return out;
}

std::string shownHint() { return std::string(canvas::lastShown().hint); }

void reset() {
    useFrontEnd(kBackend);
    term = Headless{};
    resetSeam();
    canvas::setOverlay({});
    blankCells(canvas::picture);
    keyFeed().reset();
    keyFeed().playScript({});
}

void setScript(std::vector<KeyEvent> events) { keyFeed().playScript(std::move(events)); }
void setLastRead(long read) { keyFeed().setLastRead(read); }
void pushKey(int code) { keyFeed().pushKey(code); }
void watchReads(platform::ReadWatch watch) { keyFeed().watchScriptReads(std::move(watch)); }
int waitingKeys() { return keyFeed().waitingKeys(); }
long readClock() { return keyFeed().scriptClock(); }
void beginTick() { platform::beginTick(); }
void setFrameHook(std::function<void()> hook) { term.frameHook = std::move(hook); }
bool noDelay() { return screenSetUp().noDelay; }
int lastSleepMs() { return platform::lastSleepMs(); }
std::int64_t totalSleptMs() { return platform::totalSleptMs(); }

PairColours pairColours(int pair) {
    if (pair <= 0 || pair > 255) return {Colour::White, Colour::Black};
    return screenSetUp().pairs[pair];
}
const std::vector<std::string>& callLog() { return term.log; }

}  // namespace headless
}  // namespace platform
