// tenlanes: Ten Lanes in a terminal. The program on top of the game library
// and the ncurses backend: its command line, then the game.
//
// Exit status: 0 after the quit key; 2 for a bad command line, or when the
// terminal cannot be used (one line on standard error says why, and the
// terminal is left untouched); 128 + N after signal N (SIGHUP 129, SIGINT
// 130, SIGQUIT 131, SIGTERM 143), and 129 when the terminal goes away. A
// crash dies by its own signal.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/scores.h"
#include "app/state_dir.h"
#include "game/main_loop.h"
#include "platform/ncurses/session.h"
#include "platform/terminal.h"
#include "tenlanes_version.h"

namespace {

constexpr int kBadUsage = 2;

int printScores() {
    const auto folder = app::stateDir();
    if (!folder) {
        std::fputs("tenlanes: no home folder to keep scores in\n", stderr);
        return 1;
    }
    const app::ScoreTable table = app::readScores(*folder);
    for (const std::string& w : table.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!table.ok) return 1;
    std::fputs(app::formatScores(table.scores).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    namespace session = platform::session;
    const app::OptionsResult parsed = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "tenlanes: %s (see tenlanes --help)\n", parsed.error.c_str());
        return kBadUsage;
    }
    const app::Options& options = parsed.options;
    switch (options.mode) {
        case app::Mode::Help: std::fputs(app::usageText().c_str(), stdout); return 0;
        case app::Mode::Version: std::printf("tenlanes %s\n", kTenLanesVersion); return 0;
        case app::Mode::Scores: return printScores();
        default: break;
    }
    if (const auto problem = session::terminalProblem()) {
        std::fprintf(stderr, "tenlanes: %s\n", problem->c_str());
        return kBadUsage;
    }
    try {
        runGame(options.seed.value_or(static_cast<unsigned>(std::time(nullptr))));
    } catch (const session::RunEnded& end) {
        // Thrown out of a key read or a sleep deep in the game: the screen is
        // still open.
        platform::closeScreen();
        if (end.reason == session::EndReason::NoTerminal) std::fprintf(stderr, "tenlanes: %s\n", end.what());
        return end.exitStatus();
    }
    return 0;
}
