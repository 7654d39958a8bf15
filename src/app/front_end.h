// Where a run of tenlanes is shown, chosen once when it starts from the
// program's table of front ends: the terminal (curses) or a window of its
// own (SDL2). The rest of the program then talks to the seam, the canvas and
// the key feed, which go to the chosen one.
#pragma once

#include <string>

#include "app/options.h"
#include "platform/backend.h"

namespace app {

struct FrontEndChoice {
    const platform::Backend* frontEnd = nullptr;
    std::string error;  // one line when the game cannot be shown at all
};

// --terminal and --window name a row; without them the terminal when
// standard input and output are terminals, else the first other row that
// can show the game here (a window, when a real display answers), else the
// terminal's refusal. Touches neither.
FrontEndChoice chooseFrontEnd(const Options& options);

// The font the player named (--font), opened and kept for the window before
// anything else is touched: a FIFO or a device never holds the program up.
// Empty when there is none or it can be used, else why not, as one line.
std::string openNamedFont(const Options& options);

// From now on the seam goes to `frontEnd`, opened with the options' title,
// font and full screen.
void useFrontEnd(const platform::Backend& frontEnd, const Options& options);

}  // namespace app
