// The recording's last line when the process dies where the program cannot
// write it itself: a crash, or a signal repeated while the first waits. It
// is written from inside the signal handler, with bytes made in a buffer
// there and one write(2).
#pragma once

#include <string>

#include "key_files/run_end.h"

namespace app {

// How a run that `signal` ended says so on its recording's end line:
// "hangup", "signal SIGTERM", "crash SIGSEGV"; a real-time signal, which has
// no name of its own, by its number ("signal 40").
key_files::Ending signalEnding(int signal);

// From now on a dying process ends the recording open on `fd` with
// "end READ crash SIGSEGV" (or "signal SIGTERM", "hangup"). -1: nothing.
void writeEndLineOnCrash(int fd);

}  // namespace app
