// tenlanes-sim: runs the game on the headless screen from a seed and a key
// script, and prints its pictures and its record. A program on top of the
// game library and the headless backend.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/message_text.h"
#include "platform/headless/headless.h"
#include "key_files/key_script.h"
#include "key_files/recording_file.h"
#include "run/run_loop.h"
#include "sim/asciicast.h"
#include "sim/frames.h"
#include "sim/options.h"
#include "sim/state_json.h"
#include "tenlanes_version.h"

namespace {

namespace headless = platform::headless;

constexpr int kBadUsage = 2;
constexpr int kOutOfStep = 3;

int fail(const std::string& message) {
    std::fprintf(stderr, "tenlanes-sim: %s\n", message.c_str());
    return kBadUsage;
}

int failUsage(const std::string& message) {
    std::fprintf(stderr, "tenlanes-sim: %s (see tenlanes-sim --help)\n", message.c_str());
    return kBadUsage;
}

}  // namespace

int simulate(int argc, char** argv) {
    const sim::OptionsResult parsed = sim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return failUsage(parsed.error);
    const sim::Options& options = parsed.options;
    if (options.help) {
        std::fputs(sim::usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tenlanes-sim %s\n", kTenLanesVersion);
        return 0;
    }

    key_files::KeyScript script;
    std::string shownPath;
    if (options.keysPath) {
        const std::string& path = *options.keysPath;
        shownPath = path == "-" ? "standard input" : path;
        std::string error;
        std::optional<std::string> text = key_files::readScriptFile(path, error);
        if (!text) return fail("cannot read key file " + cli::quoteForMessage(shownPath) + ": " + error);
        script = key_files::parseKeyScript(*text);
        if (script.badLine != 0)
            return fail(key_files::badLineMessage(shownPath, script));
    }
    const std::uint32_t seed = options.seed.value_or(script.seed.value_or(sim::kDefaultSeed));

    // Frames come by the thousand: the printer gathers them into large blocks,
    // which stdio writes straight out.
    std::int64_t tickPlaying = 1;  // the tick whose frames are printed
    sim::FramePrinter frames(stdout);
    headless::reset();
    headless::setScript(std::move(script.events));
    // A recording ends after its last read: the run stops before the next.
    if (script.end) headless::setLastRead(script.end->read);
    if (options.frames) headless::setFrameHook([&] { frames.print(tickPlaying, headless::readClock()); });
    std::optional<sim::AsciicastWriter> cast;
    if (options.asciicast) {
        cast.emplace(stdout, seed);
        headless::setFrameHook([&] { cast->frame(); });
    }

    run::Settings settings;
    settings.seed = seed;
    settings.checks = script.checks;
    // A recording that says where it ended plays to there, however long the
    // game it holds; --ticks still stops it sooner.
    settings.tickLimit =
        options.ticksGiven || !script.end ? options.ticks : static_cast<std::int64_t>(sim::kMaxTicks);
    settings.hooks.beforeTick = [&](std::int64_t tick) { tickPlaying = tick; };
    run::Outcome outcome = run::play(settings);
    // The game ended by its quit key, or where its recording says it ended:
    // no check line may be left.
    bool gameEnded = outcome.ended == run::Outcome::Ended::Quit;
    if (outcome.ended == run::Outcome::Ended::InputEnded) {
        try {
            std::rethrow_exception(outcome.input);
        } catch (const headless::InputExhausted&) {
            // The game waits for a key that can never come, or the recording
            // has ended: the run ends here.
            gameEnded = script.end.has_value();
        } catch (const headless::PlacementIdle&) {
            // The same for a key that comes only after longer than any player waits.
            std::fprintf(stderr,
                         "tenlanes-sim: placement found no key in %ld passes in a row, up to read %ld; "
                         "the run ends there\n",
                         headless::kMaxIdlePlacementPasses, headless::readClock());
        }
    }
    if (gameEnded) run::failOnChecksLeft(outcome, script.checks);

    if (outcome.ended == run::Outcome::Ended::OutOfStep) {
        std::fflush(stdout);
        std::fprintf(stderr, "tenlanes-sim: %s: out of step at tick %lld: %s\n",
                     cli::quoteForMessage(shownPath).c_str(), static_cast<long long>(outcome.outOfStepTick),
                     outcome.outOfStep.c_str());
        return kOutOfStep;
    }
    frames.flush();
    if (cast) cast->finish();

    if (options.state) {
        const std::string state = sim::stateJson(outcome.ticks, headless::readClock());
        std::fwrite(state.data(), 1, state.size(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tenlanes-sim: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    // Nothing leaves the program as an exception: what could not be done is
    // said in one line.
    try {
        return simulate(argc, argv);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tenlanes-sim: cannot go on: %s\n", e.what());
    } catch (...) {
        std::fflush(stdout);
        std::fputs("tenlanes-sim: cannot go on\n", stderr);
    }
    return 1;
}
