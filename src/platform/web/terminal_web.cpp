// The page's front end: frames to the page's script, keys from it, and
// waits that give the browser its turn.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <utility>

#include "platform/key_codes.h"
#include "platform/web/browser_keys.h"
#include "platform/web/page.h"

// The page's script draws the rows a frame changed (25 x 80 cells, row by
// row, and a mask of the rows to look at) and learns the colour pairs; see
// the page's tenlanes-page.js.
EM_JS(void, tenlanes_present, (const void* cells, int rows), {
    Module.tenlanesPage.present(HEAPU32.subarray(cells >> 2, (cells >> 2) + 25 * 80), rows);
});
EM_JS(void, tenlanes_colour_pair, (int pair, int fg, int bg), { Module.tenlanesPage.colourPair(pair, fg, bg); });
// The line of keys a taller terminal shows under the picture: the page's
// status line.
EM_JS(void, tenlanes_hint, (const char* text), { Module.tenlanesPage.hint(UTF8ToString(text)); });

namespace platform::page {
namespace {

using browser::BrowserKey;

// How often a waiting read looks at the queue, in milliseconds.
constexpr int kWakeMs = 20;
// Keys pressed faster than the game reads them wait; beyond this many the
// newest are dropped, as a terminal's input queue would fill.
constexpr std::size_t kMaxWaitingKeys = 256;

std::deque<PlayerKey> waiting;
PairColours told[kColourPairs];
bool toldAny = false;

void queueKey(const BrowserKey& key) {
    if (key.code == kNoKey && key.hold == ProgramKey::None) return;
    if (waiting.size() >= kMaxWaitingKeys) return;
    PlayerKey k;
    k.code = key.code;
    k.hold = key.hold;
    waiting.push_back(k);
}

// A hold nobody asked for, or the end of one's cause: it ends no hold.
void queueByItself(ProgramKey hold) {
    if (waiting.size() >= kMaxWaitingKeys) return;
    PlayerKey key;
    key.hold = hold;
    key.byItself = true;
    waiting.push_back(key);
}

void setUp(const ScreenSetUp& now, std::string_view) {
    for (int pair = 0; pair < kColourPairs; ++pair) {
        const PairColours& p = now.pairs[pair];
        if (!now.pairSet[static_cast<std::size_t>(pair)] || (toldAny && p.fg == told[pair].fg && p.bg == told[pair].bg))
            continue;
        told[pair] = p;
        tenlanes_colour_pair(pair, static_cast<int>(p.fg), static_cast<int>(p.bg));
    }
    toldAny = toldAny || now.pairSet.any();
}

void show(const Frame& frame) {
    int rows = 0;
    for (int r = 0; r < kScreenRows; ++r)
        if (frame.everyCell || frame.changes[r].first < frame.changes[r].end) rows |= 1 << r;
    if (frame.hintChanged) {
        const std::string hint(frame.hint);
        tenlanes_hint(hint.c_str());
    }
    tenlanes_present(&frame.cells.cells[0][0], rows);
}

// A read that waits looks at the queue, and gives the browser its turn while
// nothing waits there.
PlayerKey nextKey(Deadline until) {
    for (;;) {
        if (!waiting.empty()) {
            const PlayerKey key = waiting.front();
            waiting.pop_front();
            return key;
        }
        if (until == Deadline::min()) return {};
        const int ms = msUntil(until, kWakeMs);
        if (ms == 0) return {};
        emscripten_sleep(ms);
    }
}

// Even a pause of 0 ms gives the browser its turn, so that a game played at
// full speed still draws and hears its keys.
bool sleep(Deadline until) {
    emscripten_sleep(msUntil(until, std::numeric_limits<int>::max()));
    return false;
}

}  // namespace

// q while watching goes to the end-of-recording notice; a sleep hears the
// viewer before it starts.
constexpr Backend kBackend{
    .name = "page",
    .feed = {.viewerQuitShowsEnd = true, .viewerBeforeSleep = true, .viewerStepMs = kWakeMs},
    .takesChanges = true,
    .setUp = setUp,
    .show = show,
    .nextKey = nextKey,
    .sleep = sleep,
};

int waitForPlayerKey() {
    for (;;) {
        const PlayerKey key = nextKey(Deadline::max());
        if (key.code != kNoKey) return key.code;
    }
}

}  // namespace platform::page

// Called by the page's script. Each gives 1 when the key is the game's or
// the page's (so the browser should not act on it too), 0 otherwise.
extern "C" {

EMSCRIPTEN_KEEPALIVE int tenlanes_key(const char* name, int ctrl) {
    const platform::browser::BrowserKey key = platform::browser::keyFromName(name, ctrl != 0);
    platform::page::queueKey(key);
    return key.code != platform::kNoKey || key.hold != platform::ProgramKey::None;
}

EMSCRIPTEN_KEEPALIVE int tenlanes_pad_button(int standardMapping, int button) {
    const platform::browser::BrowserKey key = platform::browser::keyFromPadButton(standardMapping != 0, button);
    platform::page::queueKey(key);
    return key.code != platform::kNoKey || key.hold != platform::ProgramKey::None;
}

// A hidden tab holds the game as a lost focus holds it in the window: it
// never ends a hold, and a watched recording plays on.
EMSCRIPTEN_KEEPALIVE void tenlanes_tab_hidden() { platform::page::queueByItself(platform::ProgramKey::Pause); }

// The tab shown again: a player held away is back at the pause panel.
EMSCRIPTEN_KEEPALIVE void tenlanes_tab_shown() { platform::page::queueByItself(platform::ProgramKey::Back); }

}  // extern "C"
