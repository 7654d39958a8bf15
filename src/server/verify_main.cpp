// tenlanes-verify: one upload's replay, in a process of its own that the
// server starts (verifier.h). It reads the recording on standard input and
// writes one verdict line; it links the game and nothing of the server's
// network, database or TLS, so that starting it costs little beside the
// replay.
#include <cstdio>

#include "server/verifier.h"

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("tenlanes-verify: takes no arguments: it replays the recording on standard input "
                   "and writes its verdict\n",
                   stderr);
        return 2;
    }
    return server::verifyChildMain();
}
