// The command line of tenlanes:
//   tenlanes [--seed N] [--record FILE | --no-record]
//   tenlanes --resume [FILE] [--record FILE | --no-record]
//   tenlanes --replay FILE
//   tenlanes --scores | --help | --version
// and with any of the games: [--terminal | --window [--fullscreen] [--font FILE]]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class Mode {
    Play,     // a new game
    Resume,   // a recorded game, continued
    Replay,   // a recording, watched
    Scores,   // the score table, printed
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
