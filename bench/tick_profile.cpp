// Plays a fixed number of ticks of one state of tick_states.h, for callgrind:
// only the work inside measuredTick is the tick's, set-ups and the state's
// own preparations stay outside it.
//
//   tick_profile STATE [TICKS]     (TICKS defaults to the state's window)
//
// tools/callgrind-ticks.sh runs it for every state and prints the
// instructions per tick.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "state/state.h"
#include "tick_states.h"

namespace {

[[gnu::noinline]] void measuredTick() { ticks::playTick(); }

struct Census {
    long enemies = 0, towers = 0, shots = 0;
    void count() {
        for (const Enemy& e : game.enemies) enemies += e.inWave && e.onField;
        for (const Tower& t : game.towers) {
            if (!t.alive) continue;
            ++towers;
            for (const Shot& s : t.shots) shots += s.active;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    const ticks::TickState* state = argc >= 2 ? ticks::findTickState(argv[1]) : nullptr;
    int total = state ? state->window : 0;
    if (argc >= 3) {
        const char* end = argv[2] + std::strlen(argv[2]);
        auto [ptr, ec] = std::from_chars(argv[2], end, total);
        if (ec != std::errc{} || ptr != end || total < 1) state = nullptr;
    }
    if (!state || argc > 3) {
        std::fprintf(stderr, "usage: tick_profile STATE [TICKS]; states:");
        for (const ticks::TickState& s : ticks::tickStates())
            std::fprintf(stderr, " %.*s", static_cast<int>(s.name.size()), s.name.data());
        std::fprintf(stderr, "\n");
        return 2;
    }
    Census census;
    state->setUp();
    int played = 0;
    for (int n = 0; n < total; ++n) {
        if (played == state->window) {
            state->setUp();
            played = 0;
        }
        if (state->beforeTick) state->beforeTick();
        census.count();
        measuredTick();
        ++played;
    }
    std::printf("%.*s: %d ticks; on average %.1f enemies on the field, %.1f towers, %.1f shots in flight\n",
                static_cast<int>(state->name.size()), state->name.data(), total,
                static_cast<double>(census.enemies) / total, static_cast<double>(census.towers) / total,
                static_cast<double>(census.shots) / total);
    return 0;
}
