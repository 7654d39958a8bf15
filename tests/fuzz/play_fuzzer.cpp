// Plays the game from the fuzzer's bytes through the headless backend and
// checks the invariants of the record after every tick; a broken invariant
// aborts with the tick and the field.
//
// The input is a key script as tenlanes-sim reads it ("READ CODE" lines), so
// the tests' scripts seed the corpus; any other input is read as compact key
// events: the first two bytes are the seed, then each byte is one key, its
// low four bits choosing the code and its high four bits how many reads
// after the previous key it arrives.
//
// Every input starts from a fresh record, a fresh screen and its own seed,
// and ends after a few thousand ticks at most, a few hundred reads after its
// last key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/key_codes.h"
#include "state/invariants.h"
#include "state/state.h"
#include "key_files/key_script.h"
#include "run/run_loop.h"

namespace {

namespace headless = platform::headless;

constexpr int kMaxTicks = 3000;
// Keys later than this are dropped, so that no placement or message waits
// for longer; and once the keys are spent the game plays on for a while.
constexpr long kMaxReads = 6000;
constexpr long kReadsAfterLastKey = 400;

// The game's codes, with the buying and moving keys more often, and two that
// mean nothing.
namespace key = platform::key;
constexpr int kCodes[16] = {key::Up,    key::Left,  key::Down,  key::Right, key::Quit, key::Cancel,
                            key::Faster, key::Slower, key::Build, key::Build, key::Build, key::Right,
                            key::Left,  key::Down,  1,          42};
// Reads from one key to the next: mostly close together, sometimes far
// enough for a wave to come.
constexpr long kGaps[16] = {0, 1, 1, 1, 2, 2, 3, 4, 6, 8, 12, 20, 40, 80, 160, 320};

struct Input {
    unsigned seed = 1;
    std::vector<headless::KeyEvent> events;
};

Input decode(const std::uint8_t* data, std::size_t size) {
    Input in;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    key_files::KeyScript script = key_files::parseKeyScript(text);
    if (script.badLine == 0 && !script.events.empty()) {
        in.seed = script.seed.value_or(in.seed);
        in.events = std::move(script.events);
    } else if (size >= 2) {
        in.seed = data[0] | (data[1] << 8);
        long read = 1;
        for (std::size_t i = 2; i < size; ++i) {
            read += kGaps[data[i] >> 4];
            in.events.push_back({read, kCodes[data[i] & 15]});
        }
    }
    std::erase_if(in.events, [](const headless::KeyEvent& e) { return e.read > kMaxReads; });
    return in;
}

long lastRead(const std::vector<headless::KeyEvent>& events) {
    long last = 0;
    for (const headless::KeyEvent& e : events) last = std::max(last, e.read);
    return last;
}

void checkOrAbort(int tick) {
    const std::string broken = firstInvariantViolation(game);
    if (broken.empty()) return;
    std::fprintf(stderr, "invariant broken after tick %d: %s\n", tick, broken.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in = decode(data, size);

    static const GameState fresh{};
    game = fresh;
    headless::reset();
    headless::setLastRead(lastRead(in.events) + kReadsAfterLastKey);
    headless::setScript(std::move(in.events));
    // The run ends at the quit key, at the last tick, a few hundred reads
    // after the last key, or where a message or a placement waits for a key
    // that never comes.
    run::Settings settings;
    settings.seed = in.seed;
    settings.tickLimit = kMaxTicks;
    settings.hooks.beforeTick = [](std::int64_t next) {
        if (next == 1) checkOrAbort(0);  // the game as it starts
        headless::beginTick();
    };
    settings.hooks.afterTick = [](std::int64_t tick, const TickResult&) { checkOrAbort(static_cast<int>(tick)); };
    run::play(settings);
    return 0;
}
