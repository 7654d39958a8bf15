// The headless front end: a screen in memory and keys from a script, for the
// tests, the simulator and the server's replays. Its row (kBackend) shows
// every frame to a hook; its keys are a script the key feed reads with the
// rules every recording is read by (script_reads.h). What it offers beyond
// the seam: a look at its screen, control of its key script, and a hook on
// every shown picture. The game never sees it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/input_ended.h"
#include "platform/key_script_queue.h"
#include "platform/script_reads.h"
#include "platform/terminal.h"

namespace platform::headless {

// The row of a program's table of front ends.
extern const Backend kBackend;

struct ScreenCell {
    char ch;
    std::uint8_t pair;
    bool bold;
};

// A cell as written; a blank, never-written or NUL character reads as a space.
ScreenCell cellAt(int row, int col);
// The 80 characters of a row, a blank or never-written cell as a space.
std::string rowText(int row);
// The 80 attribute codes of a row: '0'..'6' for pair 0..6, 'a'..'g' with bold.
std::string rowAttributes(int row);
// The same 80 characters or codes written to out[0..79], for printers that
// gather whole pictures in a buffer of their own.
void writeRowText(int row, char* out);
void writeRowAttributes(int row, char* out);

// The last frame shown, looked at from the frame hook (the game and the
// program's screens draw on its cells later): the characters of a row of
// the picture with a screen of the program's over it, or of a screen alone
// on a blank one; and the hint line under it, empty for a screen alone.
std::string shownRowText(int row);
std::string shownHint();

// A scripted key: `code` arrives just before read number `read`.
using KeyEvent = platform::KeyEvent;

// The headless front end chosen (useFrontEnd), with a fresh screen and
// input: no keys, no script, clock 0, no hook, no-delay off, empty call log.
void reset();
// The script of key events; events with the same read keep their order.
void setScript(std::vector<KeyEvent> events);
// No read after number `read` is ever made: the one that would be throws
// InputExhausted. A recording's end line sets it.
void setLastRead(long read);
// A key that is waiting right now, behind those already waiting.
void pushKey(int code);
int waitingKeys();
// Hears every read the script's reads make (kind and key), before the game
// acts on the key; reset() drops it.
void watchReads(platform::ReadWatch watch);
// The number of the last read made (0 before the first).
long readClock();
// Marks the start of a main-loop tick (the run loop does it for every
// front end): its first read is the tick's read. Any other read that does
// not wait is a placement pass's read.
void beginTick();

// Thrown by a read that can never get a key: a waiting read, or a placement
// pass's read, with no key waiting and no event left in the script; and by a
// read past the last one set with setLastRead.
using InputExhausted = platform::InputExhausted;

// Placement ends only on a key, so a script whose next key lies far ahead
// would keep it passing for hours. After this many placement passes in a row
// without a key, the next pass that finds none throws PlacementIdle before
// its read: no player waits that long.
inline constexpr long kMaxIdlePlacementPasses = platform::kMaxIdlePlacementPasses;
using PlacementIdle = platform::PlacementIdle;

// Called whenever the picture is made visible: at every refresh and at every
// waiting read, before the read is made.
void setFrameHook(std::function<void()> hook);

bool noDelay();
int lastSleepMs();
// Every millisecond the game has slept since reset: the time it would have
// taken to play so far.
std::int64_t totalSleptMs();
// The colours the game gave colour pair `pair` (1..255) with init_pair;
// {White, Black} for one it never set.
using PairColours = platform::PairColours;
PairColours pairColours(int pair);
// The screen set-up and shut-down calls made so far, in order ("initscr",
// "nodelay 1", "init_pair 3 4 0", ...).
const std::vector<std::string>& callLog();

}  // namespace platform::headless
