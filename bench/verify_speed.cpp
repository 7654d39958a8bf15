// How fast the server replays uploads: each recording named on the command
// line replayed in this process (as the server's replay child does) until at
// least a CPU second has gone, then its game ticks per CPU second, and that
// as a multiple of real time (the game plays 20 ticks a second).
//   verify_speed RECORDING...
#include <time.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "server/verify.h"

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

constexpr double kTicksPerRealSecond = 20.0;  // a tick's pause is 50 ms

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: verify_speed RECORDING...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string recording = text.str();
        long long ticks = 0;
        int runs = 0;
        const double start = cpuSeconds();
        double spent = 0;
        server::Verdict verdict;
        do {
            verdict = server::verifyRecording(recording);
            ticks += verdict.ticks;
            ++runs;
            spent = cpuSeconds() - start;
        } while (spent < 1.0);
        if (!verdict.accepted) {
            std::fprintf(stderr, "%s: refused: %s\n", argv[i], verdict.reason.c_str());
            return 1;
        }
        const double perSecond = static_cast<double>(ticks) / spent;
        std::printf("%s: %lld ticks, %d waves, %d replays in %.2f CPU s: %.0f ticks per CPU second, %.0f x real time\n",
                    argv[i], static_cast<long long>(verdict.ticks), verdict.waves, runs, spent, perSecond,
                    perSecond / kTicksPerRealSecond);
    }
    return 0;
}
