// The line printed once the screen is restored: how the last game scored
// went and, when a game was left in play and can be taken up again, the
// command that goes on with it.
#pragma once

#include <optional>
#include <string>

namespace app {

// "You lasted 7 waves. Your best: 12. Go on with: tenlanes --resume", from
// the score keeper's summary and the command (none: nothing to go on with).
// Nothing without a summary.
std::optional<std::string> closingLine(const std::optional<std::string>& summary,
                                       const std::optional<std::string>& goOnWith);

// The command that goes on with a recording: "tenlanes --resume" for one in
// the recordings folder (the newest there is this run's), otherwise with
// the file named as a shell reads it. `program` is the program as it was
// started (its argv[0]: "tenlanes" from the PATH, or the path it was started
// by, which is what the player can type again); empty is "tenlanes".
std::string resumeCommand(const std::string& program, bool inRecordingsFolder, const std::string& recording);

}  // namespace app
