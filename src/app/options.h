// The command line of tenlanes:
//   tenlanes [--seed N] [--record FILE | --no-record]
//   tenlanes --resume [FILE] [--record FILE | --no-record]
//   tenlanes --replay FILE
//   tenlanes --daily [--record FILE | --no-record]
//   tenlanes --daily-seed [YYYY-MM-DD]
//   tenlanes --submit [FILE] [--server URL] [--name NAME]
//   tenlanes --watch URL
//   tenlanes --scores | --help | --version
// and with any of the games played: [--share [--server URL] [--name NAME]]
// and with any of the games: [--terminal | --window [--fullscreen] [--font FILE]]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/daily_seed.h"
#include "online_client/live_address.h"

namespace app {

enum class Mode {
    Play,     // a new game
    Resume,   // a recorded game, continued
    Replay,   // a recording, watched
    Scores,   // the score table, printed
    DailySeed,  // the seed of a day's game, printed
    Submit,   // a recording, sent to a server's table
    Watch,    // a game on a server, watched as it is played
    Help,
    Version,
};

// Where the game is shown: the terminal, a window of its own, or whichever
// suits how the program was started.
enum class Display { Either, Terminal, Window };

struct Options {
    Mode mode = Mode::Play;
    std::optional<std::uint32_t> seed;        // none: from the clock
    std::optional<std::string> recordPath;    // --record FILE
    bool noRecord = false;                    // --no-record
    std::optional<std::string> recordingPath; // the FILE of --replay, or of --resume when given
    Display display = Display::Either;        // --terminal, --window
    bool fullscreen = false;                  // --fullscreen
    std::optional<std::string> fontPath;      // --font FILE
    bool daily = false;                       // --daily: the seed is the UTC date's
    std::optional<cli::Date> seedDate;        // --daily-seed DATE (none: today, UTC)
    std::optional<std::string> submitPath;    // --submit FILE (none: the newest finished game)
    std::optional<std::string> server;        // --server URL
    std::optional<std::string> playerName;    // --name NAME
    bool share = false;                       // --share: sent to the server as it is played
    std::optional<online_client::LiveGameAddress> watch;  // --watch URL
};

struct OptionsResult {
    Options options;
    std::string error;  // one line; empty when the arguments are good
};

// `args` are the words after the program name.
OptionsResult parseOptions(const std::vector<std::string>& args);

// What --help prints.
std::string usageText();

}  // namespace app
