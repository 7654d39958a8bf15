// The ways a run ends, as a recording's end line says them: "end READ HOW",
// where HOW is one of
//
//   quit                the quit key (the game's own or the pause panel's)
//   defeat-and-quit     the same, right after a game was lost: the game
//                       left in play had not begun its first wave
//   hangup              the terminal went away (or SIGHUP)
//   signal NAME         a signal that ends the program, "signal SIGTERM"
//   crash NAME          the program died, "crash SIGSEGV"
//
// Every program that writes or reads an end line takes its words from here.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace key_files {

enum class RunEnd { Quit, DefeatAndQuit, HangUp, Signal, Crash };

// How one run ended: the way and, for a signal or a crash, the signal's
// name (capital letters and digits: "SIGTERM", or a number the system has
// no name for).
struct Ending {
    RunEnd way = RunEnd::Quit;
    std::string signal;
    bool operator==(const Ending&) const = default;
};

// The quit key ended the run. A game lost just before it, whose next game
// had not begun its first wave, makes it a defeat and quit.
Ending endingByQuitting(bool gameBegan, bool lostAGame);

// HOW as the end line writes it: "quit", "signal SIGTERM".
std::string howText(const Ending& ending);

// HOW read back from the end line's fields after READ: nothing unless they
// are one of the ways above, whole.
std::optional<Ending> parseHow(std::span<const std::string_view> fields);

// The ways, for a message that lists them: "quit, defeat-and-quit, hangup,
// signal NAME or crash NAME".
std::string howChoices();

// "end READ HOW", with its newline.
std::string endLine(long read, const Ending& ending);

// The end line written into `out` without allocating, for a signal handler:
// `signal` is the name for Signal and Crash and ignored otherwise. The
// number of bytes written, or 0 if `size` is too small.
std::size_t writeEndLine(char* out, std::size_t size, long read, RunEnd way, const char* signal);

}  // namespace key_files
