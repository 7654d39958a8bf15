/*
 * Turns the words of the command line into an Options value, or into a one-line error, and builds
 * the text that --help prints. One table of rules drives the reading, and its ids then select a
 * case in a switch and name options in error messages. Parsing runs in three steps: read the whole
 * line, apply the options in the order given, then check which of them go together. The help text
 * is mostly fixed prose, with the key names taken from the bindings so that they follow those.
 */
#include "app/options.h"

#include "cli/command_line.h"
#include "cli/message_text.h"
#include "platform/program_keys.h"
#include "screens/bindings.h"
#include "screens/wrap.h"

namespace app {
namespace {

// Numbering starts at 256, above every one-byte character value, so no id equals a short letter
// such as the 'h' in the table below.
enum Id {
    kSeed = 256, kRecord, kNoRecord, kReplay, kResume, kScores, kHelp, kVersion,
    kTerminal, kWindow, kFullscreen, kFont, kDaily, kDailySeed, kSubmit, kServer, kName, kShare, kWatch,
};

// A new option needs an id above, a row here, a case in parseOptions, a look at the clash rules
// and a line in usageText; nothing ties these together at compile time. Rows marked Optional have
// their cases test hasValue before using the value, while the Required ones use it directly.
constexpr cli::OptionRule kOptionRules[] = {
    {"seed", cli::Value::Required, kSeed},
    {"record", cli::Value::Required, kRecord},
    {"no-record", cli::Value::None, kNoRecord},
    {"replay", cli::Value::Required, kReplay},
    {"resume", cli::Value::Optional, kResume},
    {"scores", cli::Value::None, kScores},
    {"help", cli::Value::None, kHelp, 'h'},
    {"version", cli::Value::None, kVersion},
    {"terminal", cli::Value::None, kTerminal},
    {"window", cli::Value::None, kWindow},
    {"fullscreen", cli::Value::None, kFullscreen},
    {"font", cli::Value::Required, kFont},
    {"daily", cli::Value::None, kDaily},
    {"daily-seed", cli::Value::Optional, kDailySeed},
    {"submit", cli::Value::Optional, kSubmit},
    {"server", cli::Value::Required, kServer},
    {"name", cli::Value::Required, kName},
    {"share", cli::Value::None, kShare},
    {"watch", cli::Value::Required, kWatch},
};

// Options that say where a game is shown, not which game.
bool isDisplayOption(int id) { return id == kTerminal || id == kWindow || id == kFullscreen || id == kFont; }

// Searches the table by id, so messages spell an option by its long name even when it was given as
// -h. The pointer refers to the constant table and needs no freeing.
const char* nameOf(int id) {
    for (const cli::OptionRule& s : kOptionRules)
        if (s.id == id) return s.name;
    return "?";
}

}  // namespace

// Stops at the first error, and the options may then be partly filled in, so look at error before
// using them.
OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    const cli::CommandLine line = cli::readCommandLine(args, kOptionRules);
    if (!line.error.empty()) {
        result.error = line.error;
        return result;
    }
    Options& o = result.options;
    // A repeated option enters this list once, but its case below still runs each time: "--seed 1
    // --seed 2" lists kSeed once and leaves seed 2.
    std::vector<int> given;  // each option once, in the order first given
    bool help = false, version = false;
    for (const cli::GivenOption& g : line.options) {
        bool seen = false;
        for (int id : given) seen = seen || id == g.id;
        if (!seen) given.push_back(g.id);
        switch (g.id) {
            case kSeed: {
                // The limit is 2^32 - 1, the largest std::uint32_t, so the cast below loses
                // nothing.
                auto n = cli::wholeNumberValue("seed", g.value, 4294967295u, result.error);
                if (!n) return result;
                o.seed = static_cast<std::uint32_t>(*n);
                break;
            }
            case kRecord: o.recordPath = g.value; break;
            case kNoRecord: o.noRecord = true; break;
            case kReplay:
                // Options that choose a mode overwrite each other here, the last one winning for
                // the moment. Any two different ones are refused by the clash check further down.
                o.mode = Mode::Replay;
                o.recordingPath = g.value;
                break;
            case kResume:
                o.mode = Mode::Resume;
                // Without a value the path stays unset, which is how a bare --resume is told from
                // one that names a file.
                if (g.hasValue) o.recordingPath = g.value;
                break;
            case kScores: o.mode = Mode::Scores; break;
            case kHelp: help = true; break;
            case kVersion: version = true; break;
            case kTerminal: o.display = Display::Terminal; break;
            case kWindow: o.display = Display::Window; break;
            // Leaves display alone: --fullscreen without --window keeps Display::Either.
            case kFullscreen: o.fullscreen = true; break;
            case kFont: o.fontPath = g.value; break;
            case kDaily: o.daily = true; break;
            case kDailySeed:
                o.mode = Mode::DailySeed;
                // Clears the date of an earlier --daily-seed, so a later one without a value means
                // today again.
                o.seedDate.reset();
                if (g.hasValue) {
                    o.seedDate = cli::parseDate(g.value);
                    if (!o.seedDate) {
                        result.error = "--daily-seed: not a date YYYY-MM-DD from 1970-01-01 to 9999-12-31: " +
                                       cli::quoteForMessage(g.value);
                        return result;
                    }
                }
                break;
            case kSubmit:
                o.mode = Mode::Submit;
                if (g.hasValue) o.submitPath = g.value;
                break;
            case kServer: o.server = g.value; break;
            case kName: o.playerName = g.value; break;
            case kShare: o.share = true; break;
            case kWatch: {
                o.mode = Mode::Watch;
                online_client::LiveAddressRead read = online_client::liveGameAddress(g.value);
                if (!read.error.empty()) {
                    result.error = "--watch: " + read.error;
                    return result;
                }
                // Moved only once the error is known to be empty, so watch is set just for an
                // address that was read.
                o.watch = std::move(read.address);
                break;
            }
        }
    }
    // --help and --version answer whatever other options are given, as
    // long as the whole line reads.
    if (help || version) {
        // Help wins when both are given. Returning here skips the clash check, so "--help --scores
        // --seed 1" still gives help, whereas a bad --seed value has already returned its error
        // from the loop.
        o.mode = help ? Mode::Help : Mode::Version;
        return result;
    }

    // Which options go together: the first that does not go with an earlier
    // one is named.
    const bool sharing = o.share;
    // Gives the same answer for (a, b) and (b, a). The tests run from broad to narrow and the
    // first that matches decides, so their order is part of the rules.
    auto clash = [&](int a, int b) {
        const auto pair = [&](int x, int y) { return (a == x && b == y) || (a == y && b == x); };
        if (a == b) return false;
        if (a == kScores || b == kScores) return true;          // --scores stands alone
        if (a == kDailySeed || b == kDailySeed) return true;    // and so does --daily-seed
        // --server and --name go with --submit, which goes with nothing else,
        // or with --share and the game it shares.
        const auto submitting = [&](int id) {
            return id == kSubmit || (!sharing && (id == kServer || id == kName));
        };
        // Without --share, "--server URL --seed 1" fails here, as only the first of the two
        // belongs to submitting. With --share neither does, and the pair passes on to the tests
        // below.
        if (submitting(a) != submitting(b)) return true;
        if (submitting(a)) return false;
        // Has to come before the next line, which would let these three pairs through.
        if (pair(kTerminal, kWindow) || pair(kTerminal, kFullscreen) || pair(kTerminal, kFont)) return true;
        // Has to come before the --watch and --replay tests, so that "--replay FILE --window" is
        // accepted.
        if (isDisplayOption(a) || isDisplayOption(b)) return false;  // any game can be shown anywhere
        if (a == kWatch || b == kWatch) return true;            // and so does --watch URL
        if (a == kReplay || b == kReplay) return true;          // --replay FILE stands alone
        if (pair(kResume, kSeed)) return true;                  // the recording has its seed
        if (pair(kDaily, kSeed) || pair(kDaily, kResume)) return true;  // the day has its seed
        if (pair(kRecord, kNoRecord)) return true;
        return false;
    };
    // Compares each option with those before it, so the message names the later one first: "--seed
    // 5 --terminal --window" gives "--window cannot be used with --terminal".
    for (std::size_t i = 0; i < given.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (clash(given[j], given[i])) {
                result.error = std::string("--") + nameOf(given[i]) + " cannot be used with --" + nameOf(given[j]);
                return result;
            }
    // Catches a line holding nothing but --server, --name or both. These do not clash with each
    // other, and beside any other option the pair check has already refused them.
    if (o.mode != Mode::Submit && !o.share)
        for (int id : given)
            if (id == kServer || id == kName) {
                result.error = std::string("--") + nameOf(id) + " goes only with --submit or --share";
                return result;
            }
    return result;
}

namespace {

// The keys of the game in a sentence, from the bindings, then where the
// player's files are kept: lines of at most 75 characters.
std::string gameKeysParagraph() {
    std::string text = "In the game:";
    // Becomes a comma after the first usage is added. Controls with an empty usage are skipped
    // before it is written, so they leave no stray comma.
    const char* separator = " ";
    for (const screens::ControlSummary& c : screens::controlSummaries()) {
        if (c.usage.empty()) continue;
        text += separator;
        text += c.usage;
        separator = ", ";
    }
    text += ". Recordings and scores are kept under $XDG_STATE_HOME/tenlanes (~/.local/state/tenlanes by default). "
            "--submit and --share read \"server = URL\" and \"name = NAME\" lines from $XDG_CONFIG_HOME/tenlanes/config "
            "(~/.config/tenlanes/config) when they are not given.";
    std::string out;
    for (const std::string& line : screens::wrapWords(text, 75)) out += line + "\n";
    return out;
}

// "Space pauses, + and - change the pace,\n ... q stops": the viewer's
// keys, as the hint names them.
std::string viewerKeysText() {
    // Filled in the order of kViewerAnswers, and the sentence below relies on that order: pause,
    // the two pace keys, then stop. Entries past the fourth are ignored, and missing ones would
    // leave an empty name.
    std::string named[4];
    int i = 0;
    for (const platform::ProgramAnswer& a : platform::kViewerAnswers)
        if (i < 4) named[i++] = std::string(screens::bindingOf(platform::ProgramKey::None, a.code).hintKey);
    // The spaces after the line break bring the second line under the description column of
    // usageText.
    return named[0] + " pauses, " + named[1] + " and " + named[2] + " change the pace,\n                   " +
           named[3] + " stops";
}

}  // namespace

// The option list is written by hand, apart from the rule table, so the two have to be changed
// together. The paragraph at the end brings its own line ends.
std::string usageText() {
    return "Usage: tenlanes [--seed N] [--record FILE | --no-record]\n"
           "       tenlanes --resume [FILE] [--record FILE | --no-record]\n"
           "       tenlanes --replay FILE\n"
           "       tenlanes --daily [--record FILE | --no-record]\n"
           "       tenlanes --scores | --daily-seed [YYYY-MM-DD]\n"
           "       tenlanes --submit [FILE] [--server URL] [--name NAME]\n"
           "       tenlanes --watch URL\n"
           "  any of the games played with --share [--server URL] [--name NAME]\n"
           "  any of the games with --terminal, or --window [--fullscreen] [--font FILE]\n"
           "Ten Lanes: a tower defence for a terminal of 80 x 25 or more, or a window.\n"
           "\n"
           "  --seed N         play the game of seed N (0 to 4294967295), the same game as\n"
           "                   tenlanes-sim --seed N; without it the clock picks one\n"
           "  --record FILE    write this run's recording to FILE\n"
           "  --no-record      write no recording\n"
           "  --replay FILE    watch a recording: " + viewerKeysText() + "\n"
           "  --resume [FILE]  go on with the newest game that was quit, hung up or\n"
           "                   stopped by a signal (or with the recording FILE)\n"
           "  --daily          play the game of the day: every player's seed is the same\n"
           "                   on a UTC date\n"
           "  --scores         print the ten best games and exit\n"
           "  --daily-seed [YYYY-MM-DD]\n"
           "                   print the seed of that day's game (today's, UTC) and exit\n"
           "  --submit [FILE]  send a recording (the newest finished game) to a server's\n"
           "                   table; it prints the game's place and where to watch it\n"
           "  --share          send the game to a server as it is played, for anyone to\n"
           "                   watch there; it says where, under the picture and after\n"
           "  --server URL     the server, such as https://tenlanes.example.org\n"
           "  --name NAME      the name to play under there (1 to 24 characters)\n"
           "  --watch URL      watch a game on a server as it is played, from the address\n"
           "                   of its page there (http://HOST:PORT/live/ID)\n"
           "  --terminal       play in this terminal (the default when started from one)\n"
           "  --window         play in a window of its own (the default when started\n"
           "                   from a desktop); F11 or Alt+Enter toggle full screen\n"
           "  --fullscreen     start the window full screen\n"
           "  --font FILE      draw the window with this TrueType or OpenType font\n"
           "  -h, --help       print this help and exit\n"
           "  --version        print the version and exit\n"
           "\n" +
           gameKeysParagraph();
}

}  // namespace app
