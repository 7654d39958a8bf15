// Where a run of tenlanes is shown, chosen once when it starts: the terminal
// (curses) or a window of its own (SDL2). The rest of the program talks to
// the chosen one through here and through the seam.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"
#include "platform/key_feed.h"
#include "platform/ncurses/session.h"
#include "platform/program_screens.h"

namespace app {

enum class FrontEnd { Terminal, Window };

struct FrontEndChoice {
    FrontEnd frontEnd = FrontEnd::Terminal;
    std::string error;  // one line when the game cannot be shown at all
};

// --terminal and --window decide; without them the terminal when standard
// input and output are terminals, else a window when a real display can
// show one, else the terminal's refusal. Touches neither.
FrontEndChoice chooseFrontEnd(const Options& options);

// The font the player named (--font), opened and kept for the window before
// anything else is touched: a FIFO or a device never holds the program up.
// Empty when there is none or it can be used, else why not, as one line.
std::string openNamedFont(const Options& options);

// From now on the seam and the calls below go to `frontEnd`.
void useFrontEnd(FrontEnd frontEnd, const Options& options);

// The key reads and the program's screens of whichever front end is in use.
platform::KeyFeed& keyFeed();
void setProgramScreens(platform::ProgramScreens screens);

}  // namespace app
