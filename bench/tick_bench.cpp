// The cost of one main-loop tick, drawing included, on the headless screen,
// in each of the states of tick_states.h. A state is set up again after its
// window of ticks, outside the timing, so every figure is the mean tick of
// that window whatever number of iterations the framework picks.
#include <benchmark/benchmark.h>

#include <string>

#include "tick_states.h"

namespace {

void BM_Tick(benchmark::State& state, const ticks::TickState* tickState) {
    tickState->setUp();
    int played = 0;
    for (auto _ : state) {
        if (played == tickState->window) {
            state.PauseTiming();
            tickState->setUp();
            played = 0;
            state.ResumeTiming();
        }
        if (tickState->beforeTick) {
            state.PauseTiming();
            tickState->beforeTick();
            state.ResumeTiming();
        }
        ticks::playTick();
        ++played;
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (const ticks::TickState& s : ticks::tickStates())
        benchmark::RegisterBenchmark(("BM_Tick/" + std::string(s.name)).c_str(), BM_Tick, &s);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
