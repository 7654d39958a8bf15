// Key scripts: one event per line, "READ CODE", meaning that key CODE arrives
// just before key read number READ.
//
//   # comments and blank lines are ignored
//   25 13
//   0030	2
//
// READ is 1..999999999 and CODE 0..2147483647, both in decimal digits with
// leading zeros allowed, separated by spaces or tabs, with blanks allowed
// around them; lines end in LF or CR LF. Anything else on a line is an error,
// and so is a line longer than 4096 characters (its line end not counted).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"

namespace sim {

inline constexpr long kMaxScriptRead = 999999999;
inline constexpr int kMaxScriptCode = 2147483647;
inline constexpr std::size_t kMaxScriptLine = 4096;

struct KeyScript {
    std::vector<platform::headless::KeyEvent> events;  // in file order
    long badLine = 0;                                 // 0 when every line is good
    std::string error;                                // why that line is bad
};

KeyScript parseKeyScript(std::string_view text);

}  // namespace sim
