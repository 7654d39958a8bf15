// What the page keeps in the browser's storage, through the page's script
// (tenlanes-page.js): the recording of every game, line by line as each is
// known, and the ten best games.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace web {

// A new recording in the page's storage; the lines that follow go to it.
void startStoredRecording();
void storeRecordingLine(const std::string& line);
// A game that ended after lasting `waves` waves, for the table of the best.
void storeScore(int waves, std::uint32_t seed);
// The recording the player opened to watch, if any.
std::optional<std::string> recordingToWatch();
// A new game: the page starts again.
[[noreturn]] void startAgain();

}  // namespace web
