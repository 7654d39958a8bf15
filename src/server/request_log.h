// One line on standard error for each request refused or failed (an
// answer of 400 or more), for journald: its status, method, target and
// client, and the reason the answer gave. What came from the client is
// escaped (bytes outside printable ASCII, and the backslash, as \xNN) and
// cut short, so that a line is one line and says only what it shows.
#pragma once

#include <string>
#include <string_view>

namespace server {

// The longest target a line shows, in bytes before escaping.
inline constexpr std::size_t kLoggedTargetBytes = 200;

std::string escapedForLog(std::string_view text, std::size_t limit);

// "tenlanes-server: 413 POST /api/games from 127.0.0.2: the recording is larger than 8 MiB"
std::string refusalLine(int status, std::string_view method, std::string_view target, std::string_view address,
                        std::string_view reason);

}  // namespace server
