// tenlanes: Ten Lanes in a terminal. The program on top of the game library
// and the ncurses backend. Arguments are ignored; every run plays differently.
//
// Exit status: 0 after the quit key; 2 when the terminal cannot be used (one
// line on standard error says why, and the terminal is left untouched);
// 128 + N after signal N (SIGHUP 129, SIGINT 130, SIGQUIT 131, SIGTERM 143),
// and 129 when the terminal goes away. A crash dies by its own signal.
#include <cstdio>
#include <ctime>

#include "game/main_loop.h"
#include "platform/ncurses/session.h"
#include "platform/terminal.h"

namespace {

constexpr int kUnusableTerminal = 2;

}  // namespace

int main() {
    namespace session = platform::session;
    if (const auto problem = session::terminalProblem()) {
        std::fprintf(stderr, "tenlanes: %s\n", problem->c_str());
        return kUnusableTerminal;
    }
    try {
        runGame(static_cast<unsigned>(std::time(nullptr)));
    } catch (const session::RunEnded& end) {
        // Thrown out of a key read or a sleep deep in the game: the screen is
        // still open.
        platform::closeScreen();
        if (end.reason == session::EndReason::NoTerminal)
            std::fprintf(stderr, "tenlanes: %s\n", end.what());
        return end.exitStatus();
    }
    return 0;
}
