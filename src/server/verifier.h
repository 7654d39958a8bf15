// Replays in processes of their own: the game keeps one record per process,
// and a replay that crashes or spins must take nothing else down. The server
// starts itself again with --verify-child for every upload; that child reads
// the recording on its standard input, replays it with a bound on CPU time,
// writes one verdict line and exits.
#pragma once

#include <string>

#include "server/verify.h"

namespace server {

// CPU seconds a replay may take before the system stops it.
inline constexpr int kReplayCpuSeconds = 30;

// Replays `recording` in a child process of this program and waits for it.
// Blocks: call it from a thread that may wait.
Verdict verifyInChild(const std::string& recording);

// The child's side: the whole of main for --verify-child.
int verifyChildMain();

}  // namespace server
