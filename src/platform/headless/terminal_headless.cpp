// The headless backend: a 25 x 80 screen of cells in memory, keys from a
// queue and a script, and sleeps that return at once.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/headless/headless.h"
#include "platform/program_screens.h"
#include "platform/screen_cells.h"
#include "platform/terminal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

using headless::KeyEvent;
using headless::ScreenCell;

struct HeadlessTerminal {
    // Each cell as the game wrote it; printing turns them into characters
    // and attribute codes.
    ScreenCells screen;
    KeyScriptQueue keys;
    long lastRead = -1;  // none
    long idlePlacementPasses = 0;  // placement passes in a row without a key
    bool tickReadPending = false;
    bool noDelay = false;
    int lastSleep = 0;
    std::int64_t totalSlept = 0;
    headless::PairColours pairs[256];
    std::function<void()> frameHook;
    std::vector<std::string> log;
};

HeadlessTerminal term;

void blankScreen() { blankCells(term.screen); }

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

void showFrame() {
    if (term.frameHook) term.frameHook();
}

// A read past the recording's end is never made.
void checkNotPastEnd(long read) {
    if (term.lastRead >= 0 && read > term.lastRead) throw headless::InputExhausted{};
}

int waitingRead() {
    showFrame();
    KeyScriptQueue& keys = term.keys;
    long read = keys.clock() + 1;
    checkNotPastEnd(read);
    keys.arriveUpTo(read);
    if (keys.waiting() == 0) {
        if (keys.spent()) throw headless::InputExhausted{};
        read = keys.nextEventRead();  // nothing happens until the next key
        checkNotPastEnd(read);
        keys.arriveUpTo(read);
    }
    keys.advanceTo(read);
    return keys.take();
}

int noDelayRead() {
    bool placementRead = !term.tickReadPending;
    term.tickReadPending = false;
    KeyScriptQueue& keys = term.keys;
    long read = keys.clock() + 1;
    checkNotPastEnd(read);
    keys.arriveUpTo(read);
    // A placement pass only ends on a key: with none left to come it would
    // spin for ever, and with the next one far ahead for hours.
    if (placementRead && keys.waiting() == 0) {
        if (keys.spent()) throw headless::InputExhausted{};
        if (term.idlePlacementPasses == headless::kMaxIdlePlacementPasses) throw headless::PlacementIdle{};
        ++term.idlePlacementPasses;
    } else if (placementRead) {
        term.idlePlacementPasses = 0;
    }
    keys.advanceTo(read);
    return keys.take();
}

void logCall(std::string call) { term.log.push_back(std::move(call)); }

}  // namespace

void initScreen() {
    blankScreen();
    logCall("initscr");
}
void setNoDelay(bool on) {
    term.noDelay = on;
    logCall(on ? "nodelay 1" : "nodelay 0");
}
void setKeypad(bool on) { logCall(on ? "keypad 1" : "keypad 0"); }
void noEcho() { logCall("noecho"); }
void noNewlineTranslation() { logCall("nonl"); }
void setCursorVisibility(int v) { logCall("curs_set " + std::to_string(v)); }
void startColour() { logCall("start_color"); }
void initPair(int pair, Colour fg, Colour bg) {
    if (pair > 0 && pair < 256) term.pairs[pair] = {fg, bg};
    logCall("init_pair " + std::to_string(pair) + " " + std::to_string(static_cast<int>(fg)) + " " +
            std::to_string(static_cast<int>(bg)));
}
void closeScreen() { logCall("endwin"); }

int readKey() { return term.noDelay ? noDelayRead() : waitingRead(); }

void flushInput() { term.keys.flush(); }

void clearScreen() { blankScreen(); }

void putCell(int row, int col, Cell c) { putCellAt(term.screen, row, col, c); }

void putCells(int row, int col, std::span<const Cell> cells) { putCellsAt(term.screen, row, col, cells); }

void putText(int row, int col, std::string_view text) { putTextAt(term.screen, row, col, text); }

// Scripts hold only the game's key codes, never a key of the program's own,
// so no screen of the program's ever stands here: the simulator's pictures
// are the game's. Tests draw the screens straight onto this screen instead.
void setProgramScreens(ProgramScreens) {}

void refreshScreen() { showFrame(); }

void sleepMs(int ms) {
    term.lastSleep = ms;
    if (ms > 0) term.totalSlept += ms;
}

namespace headless {

ScreenCell cellAt(int row, int col) {
    const Cell c = term.screen.cells[row][col];
    return ScreenCell{shownChar(c), static_cast<std::uint8_t>(cellPair(c)), cellBold(c)};
}

void writeRowText(int row, char* out) { textOfRow(term.screen.cells[row], out); }

void writeRowAttributes(int row, char* out) { codesOfRow(term.screen.cells[row], out); }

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

void reset() { term = HeadlessTerminal{}; blankScreen(); }

void setScript(std::vector<KeyEvent> events) {
    // The clock goes on from where it stands.
    const long clock = term.keys.clock();
    term.keys.setScript(std::move(events));
    term.keys.advanceTo(clock);
}

void setLastRead(long read) { term.lastRead = read; }
void pushKey(int code) { term.keys.push(code); }
int waitingKeys() { return term.keys.waiting(); }
long readClock() { return term.keys.clock(); }
void beginTick() { term.tickReadPending = true; }
void setFrameHook(std::function<void()> hook) { term.frameHook = std::move(hook); }
bool noDelay() { return term.noDelay; }
int lastSleepMs() { return term.lastSleep; }

std::int64_t totalSleptMs() { return term.totalSlept; }

PairColours pairColours(int pair) {
    if (pair <= 0 || pair > 255) return {Colour::White, Colour::Black};
    return term.pairs[pair];
}
const std::vector<std::string>& callLog() { return term.log; }

}  // namespace headless
}  // namespace platform
