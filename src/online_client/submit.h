// tenlanes --submit [FILE] [--server URL] [--name NAME]: sends a recording
// (the newest finished game in the recordings folder unless FILE is named)
// to a server, which replays it to score it, and prints the game's place
// and the address where it can be watched.
//
// Exit status: 0 accepted; 1 the server could not be reached (or is busy,
// or answered something that is not its own: the game can be sent again);
// 2 bad arguments (no server or name, a bad one, no recording to send, a
// settings or token file that cannot be used); 3 refused by the server, with
// its one-line reason.
#pragma once

#include <optional>
#include <string>

#include "online_client/server_settings.h"

namespace online_client {

inline constexpr int kSubmitAccepted = 0;
inline constexpr int kSubmitUnreachable = 1;
inline constexpr int kSubmitBadArguments = 2;
inline constexpr int kSubmitRefused = 3;

// Prints what happened (the result on standard output, a problem as one
// line on standard error) and gives the exit status.
// `path` is the recording to send (none: the newest finished game).
int submitGame(const std::optional<std::string>& path, const ServerChoice& given);

// The newest recording in `folder` of a run that ended (not in a crash):
// its path, or nothing.
std::optional<std::string> newestFinishedGame(const std::string& folder);

}  // namespace online_client
