// Where a run of tenlanes is shown, chosen once when it starts: the terminal
// (curses) or a window of its own (SDL2). The rest of the program talks to
// the chosen one through here and through the seam.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"
#include "platform/key_script_queue.h"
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

// From now on the seam and the calls below go to `frontEnd`.
void useFrontEnd(FrontEnd frontEnd, const Options& options);

// As in platform/ncurses/session.h, for whichever front end is in use.
void setKeyObserver(platform::session::KeyObserver observer);
long readsMadeSoFar();  // safe in a signal handler
void setProgramScreens(platform::ProgramScreens screens);
void watchRecording(std::vector<platform::KeyEvent> events, long lastRead);
void catchUpWithRecording(std::vector<platform::KeyEvent> events, long lastRead);
[[noreturn]] void showEndOfRecording();
bool recordingRanOut();

}  // namespace app
