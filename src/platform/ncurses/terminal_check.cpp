// The checks made before curses touches the terminal, so that a run that
// cannot work says why in one line instead of drawing garbage or letting
// curses print its own message and exit.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "terminal_parts.h"  // the backend's own, not published

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace platform::terminal {
namespace {

// TERM comes from outside: shown with anything unprintable as '?', so the
// message itself cannot send control sequences to the terminal.
std::string shown(const char* text) {
    std::string out = "'";
    for (const char* p = text; *p != '\0'; ++p) out += (*p >= ' ' && *p <= '~') ? *p : '?';
    return out + "'";
}

bool hasString(const char* capability) {
    const char* s = tigetstr(capability);
    return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

}  // namespace

std::optional<std::string> terminalProblem(bool) {
    if (isatty(STDIN_FILENO) == 0)
        return "standard input is not a terminal: start the game from a terminal, with its input "
               "not redirected";
    if (isatty(STDOUT_FILENO) == 0)
        return "standard output is not a terminal: start the game in a terminal, with its output "
               "not redirected";
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0')
        return "TERM is not set: set it to the type of this terminal, for example "
               "TERM=xterm-256color";

    const std::string cannotMove = "the terminal type " + shown(type) +
                                   " cannot move the cursor: play in a full-screen terminal (an "
                                   "xterm, the console, tmux or screen) with TERM set to its type";
    // setupterm with a place for the error reads the description and never
    // prints or exits; it writes nothing to the terminal.
    int error = 0;
    if (setupterm(type, STDOUT_FILENO, &error) != OK) {
        if (error == -1)
            return "the terminfo database cannot be found: install the Debian package ncurses-base";
        if (error == 1) return cannotMove;  // a hard-copy terminal
        return "the terminal type " + shown(type) +
               " is unknown to terminfo: set TERM to the type of this terminal, or install its "
               "description (Debian package ncurses-term)";
    }
    // A type without cursor addressing, such as "dumb", cannot show a
    // full-screen picture.
    const bool canMove = hasString("cup");
    del_curterm(cur_term);
    if (!canMove) return cannotMove;
    return std::nullopt;
}

}  // namespace platform::terminal
