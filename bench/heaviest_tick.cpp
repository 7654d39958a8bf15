// The mean tick of the heaviest state (tick_states.h), timed with the steady
// clock alone, so that the same source runs natively and as WebAssembly under
// Node (tools/web.sh bench sets the two side by side). Prints nanoseconds per
// tick. The state is set up again after each window, outside the timing.
#include <chrono>
#include <cstdio>

#include "tick_states.h"

int main() {
    const ticks::TickState* state = ticks::findTickState("heaviest");
    if (state == nullptr) return 1;
    constexpr int kWindows = 20;
    std::chrono::steady_clock::duration spent{};
    long played = 0;
    for (int w = 0; w < kWindows; ++w) {
        state->setUp();
        for (int t = 0; t < state->window; ++t) {
            if (state->beforeTick) state->beforeTick();
            const auto start = std::chrono::steady_clock::now();
            ticks::playTick();
            spent += std::chrono::steady_clock::now() - start;
            ++played;
        }
    }
    std::printf("%.0f\n", std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(played));
    return 0;
}
