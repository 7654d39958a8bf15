// Key scripts and recordings: the text that tells a game which key arrives at
// which read. tenlanes writes one for every run; tenlanes-sim and
// `tenlanes --replay` play one back. One directive a line:
//
//   # comments and blank lines are ignored
//   seed 12345              the game's seed (at most once)
//   25 13                   key 13 arrives just before key read number 25
//   check 1000 0123456789abcdef
//                           the record's digest at the end of tick 1000
//   end 2210 quit           the run ended after read 2210, and how
//
// READ is 1..999999999 and CODE 0..2147483647, in decimal digits with leading
// zeros allowed; fields are separated by spaces or tabs, with blanks allowed
// around them; lines end in LF or CR LF. Key lines may come in any order
// (events for the same read keep the file's order); check lines come in
// increasing tick order; the end line, if any, is the last directive and no
// key comes after its read. Its HOW is one of the ways a run ends
// (run_end.h). Anything else on a line is an error, and so is a line longer
// than 4096 characters (its line end not counted).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_files/run_end.h"
#include "platform/key_script_queue.h"
#include "protocol/limits.h"

namespace key_files {

inline constexpr long kMaxScriptRead = 999999999;
inline constexpr int kMaxScriptCode = 2147483647;
inline constexpr std::int64_t kMaxCheckTick = 2147483647;
inline constexpr std::size_t kMaxScriptLine = protocol::kMaxRecordingLine.bytes;

// The record's digest at the end of a tick.
struct Check {
    std::int64_t tick;
    std::uint64_t digest;
};

// How a recorded run ended: after read `read` (0 if it made none), and how.
struct End {
    long read;
    Ending how;
};

struct KeyScript {
    std::vector<platform::KeyEvent> events;  // in file order
    std::optional<std::uint32_t> seed;
    std::vector<Check> checks;  // in increasing tick order
    std::optional<End> end;
    long badLine = 0;   // 0 when every line is good
    std::string error;  // why that line is bad
};

KeyScript parseKeyScript(std::string_view text);

// What the lines read so far allow of the next one: all that checking one
// more line takes, for lines that come one at a time (a game shared while it
// is played). A line is good after others exactly when parseKeyScript takes
// them together.
struct LinesSoFar {
    std::optional<std::uint32_t> seed;
    std::int64_t lastCheck = 0;  // the last check line's tick; 0 before the first
    long lastKeyRead = 0;        // the highest read of a key line; 0 before the first
    bool ended = false;          // the end line has been read
};

// Reads `line` (without its line end) after `sofar`: empty when it may come
// there, and `sofar` then includes it; otherwise the reason it is bad, as
// parseKeyScript says it (but that an end line before several keys' reads
// names the highest of them, not the first, unless `into` holds them), and
// `sofar` is as it was. With `into`, what a good line holds (a key, a
// check, the seed, the end) is added to it too.
std::string readNextLine(LinesSoFar& sofar, std::string_view line, KeyScript* into = nullptr);

// Why a script with a bad line is refused, as every program says it:
// "FILE":LINE: bad line: REASON, with `file` quoted as a message shows it.
std::string badLineMessage(std::string_view file, const KeyScript& script);

// The lines as a recording writes them, each ending in a newline (the end
// line's are in run_end.h).
std::string keyLine(long read, int code);
std::string seedLine(std::uint32_t seed);
std::string checkLine(std::int64_t tick, std::uint64_t digest);

}  // namespace key_files
