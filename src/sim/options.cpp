/*
 * Turns the argument words into an Options record. The shared command line reader matches the
 * words against the rule table, then parseOptions() goes through the options found, in order, and
 * sets the field for each. Conflicts between options are tested once all are known. A caller must
 * look at the error before the options, which may be only partly filled when parsing stops early.
 */
#include "sim/options.h"

#include "cli/command_line.h"

namespace sim {
namespace {

// Starting at 256 keeps these ids above every single-byte character, so none equals a short letter
// such as 'h'.
enum Id { kSeed = 256, kKeys, kTicks, kFrames, kState, kHelp, kVersion, kAsciicast };

// A new option needs a row here, an id above, a case in parseOptions() and a line in usageText().
// The switch has no default, so an id without a case would be dropped silently.
constexpr cli::OptionRule kOptionRules[] = {
    {"seed", cli::Value::Required, kSeed},     {"keys", cli::Value::Required, kKeys},
    {"ticks", cli::Value::Required, kTicks},   {"frames", cli::Value::None, kFrames},
    {"state", cli::Value::None, kState},       {"help", cli::Value::None, kHelp, 'h'},
    {"version", cli::Value::None, kVersion},   {"asciicast", cli::Value::None, kAsciicast},
};

}  // namespace

OptionsResult parseOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    const cli::CommandLine line = cli::readCommandLine(args, kOptionRules);
    if (!line.error.empty()) {
        result.error = line.error;
        return result;
    }
    Options& options = result.options;
    for (const cli::GivenOption& given : line.options) {
        switch (given.id) {
            case kFrames: options.frames = true; break;
            case kState: options.state = true; break;
            case kAsciicast: options.asciicast = true; break;
            // Only sets a flag, and parsing goes on: --help with --frames and --asciicast still
            // ends in an error.
            case kHelp: options.help = true; break;
            case kVersion: options.version = true; break;
            // Kept as given, "-" included; opening the file or standard input is the caller's
            // work.
            case kKeys: options.keysPath = given.value; break;
            case kSeed: {
                auto number = cli::wholeNumberValue("seed", given.value, kMaxSeed, result.error);
                if (!number) return result;
                // The limit is the largest 32-bit value, so the cast loses nothing: 4294967295 is
                // kept whole and 4294967296 never gets here.
                options.seed = static_cast<std::uint32_t>(*number);
                break;
            }
            case kTicks: {
                auto number = cli::wholeNumberValue("ticks", given.value, kMaxTicks, result.error);
                if (!number) return result;
                options.ticks = static_cast<std::int64_t>(*number);
                // Tells "--ticks 1000" from the default of the same value: without the flag, a
                // recording with an end line would play past the limit asked for.
                options.ticksGiven = true;
                break;
            }
        }
    }
    // Tested after the loop, so the order in which the options were given does not matter.
    if (options.asciicast && (options.frames || options.state))
        result.error = "--asciicast is the whole of standard output: give it without --frames and --state";
    return result;
}

// The limits and defaults are spelled out in the text, so a change to kMaxSeed, kMaxTicks,
// kDefaultSeed or kDefaultTicks must be made here as well.
std::string usageText() {
    return "Usage: tenlanes-sim [--seed N] [--keys FILE] [--ticks N] [--frames] [--state]\n"
           "       tenlanes-sim [--seed N] [--keys FILE] [--ticks N] --asciicast\n"
           "Plays Ten Lanes on a screen in memory, from a seed and a key script or a\n"
           "recording, and prints its pictures and its record.\n"
           "\n"
           "  --seed N      seed the game with N (0 to 4294967295); default: the key\n"
           "                file's seed line, else 1\n"
           "  --keys FILE   the key script or recording; - reads standard input\n"
           "  --ticks N     stop after N ticks (0 to 2147483647); default: where a\n"
           "                recording's end line says it ended, else 1000\n"
           "  --frames      print every picture as it is shown\n"
           "  --state       at the end, print the whole game record as JSON\n"
           "  --asciicast   print the game as an asciicast (version 2) at the pace it\n"
           "                was played, for asciinema and the players of its casts\n"
           "  -h, --help    print this help and exit\n"
           "  --version     print the version and exit\n"
           "\n"
           "A key line's READ is 1 to 999999999, the most reads a recording holds.\n"
           "\n"
           "Exit status: 0 when the run is done, 2 for a bad argument or key file,\n"
           "3 when a recording's check line shows the game out of step.\n";
}

}  // namespace sim
