// tenlanes-sim: runs the game on the headless screen from a seed and a key
// script, and prints its pictures and its record. A program on top of the
// game library and the headless backend.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/main_loop.h"
#include "platform/headless/headless.h"
#include "record/state.h"
#include "sim/frames.h"
#include "sim/key_script.h"
#include "sim/message_text.h"
#include "sim/options.h"
#include "sim/state_json.h"

namespace {

namespace headless = platform::headless;

constexpr int kBadUsage = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "tenlanes-sim: %s\n", message.c_str());
    return kBadUsage;
}

// A key script is a few bytes per key; anything near this size is not one,
// and /dev/zero or an endless pipe must not fill the memory.
constexpr std::size_t kMaxKeyFileBytes = std::size_t{64} << 20;

// The whole file, or nothing with the reason in `error`.
std::optional<std::string> readWhole(const std::string& path, std::string& error) {
    const bool standardInput = path == "-";
    std::FILE* in = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char block[1 << 16];
    std::size_t got;
    while (text.size() <= kMaxKeyFileBytes && (got = std::fread(block, 1, sizeof block, in)) > 0)
        text.append(block, got);
    if (text.size() > kMaxKeyFileBytes) {
        if (!standardInput) std::fclose(in);
        error = "larger than 64 MiB (" + std::to_string(kMaxKeyFileBytes) + " bytes)";
        return std::nullopt;
    }
    const bool failed = std::ferror(in) != 0;
    const int readErrno = errno;
    if (!standardInput) std::fclose(in);
    if (failed) {
        error = std::strerror(readErrno);
        return std::nullopt;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const sim::OptionsResult parsed = sim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return fail(parsed.error);
    const sim::Options& options = parsed.options;

    std::vector<headless::KeyEvent> events;
    if (options.keysPath) {
        const std::string& path = *options.keysPath;
        const std::string shownPath = path == "-" ? "standard input" : path;
        std::string error;
        std::optional<std::string> text = readWhole(path, error);
        if (!text) return fail("cannot read key file " + sim::quoteForMessage(shownPath) + ": " + error);
        sim::KeyScript script = sim::parseKeyScript(*text);
        if (script.badLine != 0)
            return fail(sim::escapeForMessage(shownPath) + ":" + std::to_string(script.badLine) +
                        ": bad line: " + script.error);
        events = std::move(script.events);
    }

    // Frames come by the thousand: let stdio gather them into large writes.
    static char outputBuffer[1 << 20];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    std::int64_t ticksDone = 0;
    sim::FramePrinter frames(stdout);
    headless::reset();
    headless::setScript(std::move(events));
    if (options.frames)
        headless::setFrameHook([&] { frames.print(ticksDone + 1, headless::readClock()); });

    try {
        startUp(options.seed);
        while (ticksDone < options.ticks) {
            headless::beginTick();
            runTick();
            ++ticksDone;
            if (game.quitRequested) break;
        }
    } catch (const headless::InputExhausted&) {
        // The game waits for a key that can never come: the run ends here,
        // and the tick it ended in is not counted.
    } catch (const headless::PlacementIdle&) {
        // The same for a key that comes only after longer than any player waits.
        std::fprintf(stderr,
                     "tenlanes-sim: placement found no key in %ld passes in a row, up to read %ld; "
                     "the run ends there\n",
                     headless::kMaxIdlePlacementPasses, headless::readClock());
    }

    if (options.state) {
        const std::string state = sim::stateJson(ticksDone, headless::readClock());
        std::fwrite(state.data(), 1, state.size(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "tenlanes-sim: cannot write standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
