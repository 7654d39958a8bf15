// The line printed once the screen is restored: how the last game scored
// went; when a game was left in play and can be taken up again, the
// command that goes on with it; when the run was recorded, the command that
// sends it to a server's table; and where a game shared as it was played is
// watched.
#pragma once

#include <optional>
#include <string>

namespace app {

// "You lasted 7 waves. Your best: 12. Go on with: tenlanes --resume (or
// --submit)", or "... Submit it: tenlanes --submit" when there is nothing to
// go on with, from the score keeper's summary and the commands (none:
// nothing to go on with, or nothing recorded to submit); a game shared on a
// server (`watchAt`, printable) ends with "Watch it at URL", which is the
// whole line without a summary. Otherwise nothing without a summary.
std::optional<std::string> closingLine(const std::optional<std::string>& summary,
                                       const std::optional<std::string>& goOnWith,
                                       const std::optional<std::string>& submitWith = std::nullopt,
                                       const std::optional<std::string>& watchAt = std::nullopt);

// The command that goes on with a recording: "tenlanes --resume" for one in
// the recordings folder (the newest there is this run's), otherwise with
// the file named as a shell reads it. `program` is the program as it was
// started (its argv[0]: "tenlanes" from the PATH, or the path it was started
// by, which is what the player can type again); empty is "tenlanes".
std::string resumeCommand(const std::string& program, bool inRecordingsFolder, const std::string& recording);

// The command that submits a recording: "tenlanes --submit" for one in the
// recordings folder (the newest finished game there is this run's), else
// with the file named as a shell reads it; `program` as for resumeCommand.
std::string submitCommand(const std::string& program, bool inRecordingsFolder, const std::string& recording);

}  // namespace app
