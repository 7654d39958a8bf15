// A front end of the game, as one row of a program's table of front ends
// (front_ends.h): the little that only it does. Everything the front ends
// share is done above them, once: the picture and the program's screen laid
// over it (canvas.h), the game's key reads with the pause panel, the help
// and a recording watched or caught up with (key_feed.h), the terminal's
// too-small notice, and how a run ends (run_ended.h).
//
// A backend opens and closes its screen, shows the cells of a frame that
// changed, gives the player's next key (waiting until a deadline at most),
// sleeps until a deadline, and says how large its screen is. It ends a run
// the others' way, by throwing RunEnded out of nextKey or sleep (a signal,
// a closed window, a terminal gone), or, where nothing may be thrown (the
// page), through the program's own ending (setRunEnding in key_feed.h).
// An entry left null is one the front end has nothing to do for.
#pragma once

#include <bitset>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/program_keys.h"
#include "platform/screen_cells.h"
#include "platform/terminal.h"

namespace platform {

using Clock = std::chrono::steady_clock;
// When a wait ends at the latest; Deadline::max() for never, and
// Deadline::min() for a look that does not wait at all.
using Deadline = Clock::time_point;

// The whole milliseconds from now until `until`, rounded up and at most
// `most`: 0 once it has passed (or for Deadline::min()), `most` for
// Deadline::max().
inline int msUntil(Deadline until, int most) {
    if (until == Deadline::min()) return 0;
    if (until == Deadline::max()) return most;
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(ms < most ? ms : most);
}

// One key of the player: a code of the game, or a key that holds the game
// instead of reaching it (ProgramKey::Pause or Help).
struct PlayerKey {
    int code = kNoKey;               // the game's code; kNoKey for none
    ProgramKey hold = ProgramKey::None;
    bool byItself = false;           // a hold nobody asked for (a lost focus, a hidden tab): it never ends one
    bool resized = false;            // nothing came but a new size of the screen
    bool came() const { return code != kNoKey || hold != ProgramKey::None; }
};

// What a front end is asked to open with; each takes what is its own.
struct OpenSettings {
    std::string title;      // the terminal's title, where it has one
    std::string fontFile;   // the window's font; empty for the default one
    int fontFd = -1;        // fontFile, opened by the program before a display was looked for
    bool fullscreen = false;
};

// The colours the game gave a colour pair with initPair; pair 0 is white on
// black until then, as in curses.
struct PairColours {
    Colour fg = Colour::White;
    Colour bg = Colour::Black;
};
inline constexpr int kColourPairs = 256;

// The screen's set-up as the game has asked for it so far (initscr, nodelay,
// keypad, noecho, nonl, curs_set, start_color, init_pair), in curses' terms.
struct ScreenSetUp {
    bool noDelay = false;
    bool keypad = false;
    bool echo = true;
    bool newlineTranslation = true;
    int cursor = 1;
    bool colour = false;
    PairColours pairs[kColourPairs];
    std::bitset<kColourPairs> pairSet;  // the pairs the game gave colours
};

// Where a row of a frame differs from what the screen showed before: the
// columns first..end-1; first == end for a row that did not change.
struct RowChange {
    int first = 0, end = 0;
};

// A picture to show: the game's picture with the program's screen over it
// (or one of the program's screens alone), and the key-hint line that a
// screen with room for it shows under the 25 rows. A screen of fewer rows
// (FeedSettings::fewestRows) shows the rows it has.
struct Frame {
    constexpr explicit Frame(const ScreenCells& shownCells) : cells(shownCells) {}
    const ScreenCells& cells;
    // Every cell to be shown again, whatever the screen shows now (after a
    // resize, for the player taking over); or, for a backend that takes no
    // changes, every show.
    bool everyCell = true;
    // Otherwise the rows and columns that differ from the last frame shown.
    const RowChange* changes = nullptr;  // kScreenRows of them
    std::string_view hint;
    bool hintChanged = true;
};

struct ScreenSize {
    int cols = kScreenCols, rows = kScreenRows;
};

// Where the key feed's reads differ between front ends.
struct FeedSettings {
    // q while watching: the end-of-recording notice first (the page), or
    // the run ends at once.
    bool viewerQuitShowsEnd = false;
    // Watching, a sleep answers the viewer before it takes its length from
    // the pace (the page), or only between its steps.
    bool viewerBeforeSleep = false;
    // Catching up, the player's keys are looked at (q stops) on every so
    // many reads...
    long catchUpLookEveryReads = 1;
    // ...and no sooner than this many ms after the progress was last shown,
    // which is then shown again; below 0, shown only once, and the keys are
    // looked at from the first read on.
    int catchUpShowEveryMs = -1;
    // Watching, a sleep looks at the viewer's keys this often.
    int viewerStepMs = 50;
    // The fewest rows a screen of kScreenCols columns shows the game in;
    // with fewer, the too-small notice stands instead. A terminal of one row
    // less goes without the picture's last row, the help line, whose words
    // the help's pages say too.
    int fewestRows = kScreenRows;
};

struct Backend {
    std::string_view name{};  // as --help and a program's choice name it: "terminal", "window", ...
    FeedSettings feed{};
    // Whether the frames it is shown say what changed (a screen that keeps
    // what it shows and redraws only that), or are always whole.
    bool takesChanges = false;
    // Why this front end cannot show the game here and now, as one line
    // without the program's name; none when it can. `named`: the player
    // asked for it by name (--window), so that a fallback may count.
    std::optional<std::string> (*problem)(bool named) = nullptr;
    // Opens the screen; throws RunEnded (NoTerminal) when it cannot, having
    // said why where the player can see it.
    void (*open)(const OpenSettings& settings) = nullptr;
    // Safe to call twice, and after an open that failed.
    void (*close)() = nullptr;
    // The game asked for `call` ("nodelay 0", "init_pair 3 4 0", ...); the
    // set-up is now `now`.
    void (*setUp)(const ScreenSetUp& now, std::string_view call) = nullptr;
    void (*show)(const Frame& frame) = nullptr;
    // The player's next key, waiting until `until` at most (now: not at
    // all); one that has not come: !came(). Ends the run by throwing.
    PlayerKey (*nextKey)(Deadline until) = nullptr;
    // Sleeps until `until`; keys that come meanwhile wait for their read.
    // True when it returned early because the screen changed size. Ends the
    // run by throwing.
    bool (*sleep)(Deadline until) = nullptr;
    // The cells the screen shows now; null for a screen that always holds
    // the picture.
    ScreenSize (*size)() = nullptr;
};

}  // namespace platform
