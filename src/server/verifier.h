// Replays in processes of their own: the game keeps one record per process,
// and a replay that crashes or spins must take nothing else down. For every
// upload the server starts tenlanes-verify, a program of its own beside the
// server's; that child reads the recording on its standard input, replays it
// with a bound on CPU time, writes one verdict line and exits. It links the
// game and the hash alone, none of the server's database and TLS libraries,
// so that it starts about as fast as tenlanes-sim does.
#pragma once

#include <string>

#include "server/verify.h"

namespace server {

// CPU seconds a replay may take before the system stops it.
inline constexpr int kReplayCpuSeconds = 30;

// The replay program: at the same place relative to the server's own
// executable in the build tree as where it is installed
// (libexec/tenlanes-server/ beside bin/). Found once; throws when it is not
// there, so that the server says so as it starts, not at the first upload.
const std::string& replayProgram();

// Replays `recording` in a child process of the replay program and waits for
// it, the processor time the child took in `cpuSeconds`. Blocks: call it
// from a thread that may wait.
Verdict verifyInChild(const std::string& recording, double* cpuSeconds = nullptr);

// The child's side: the whole of tenlanes-verify's main.
int verifyChildMain();

}  // namespace server
