// What the page keeps in the browser's storage, through the page's script
// (tenlanes-page.js): the recording of every game, line by line as each is
// known, the ten best games, and the recording the player opened to watch.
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

// The file the player opened to watch: its name and its bytes as they are
// in the file (no text decoding, so the reader sees what tenlanes-sim would).
struct WatchedFile {
    std::string name;
    std::string bytes;
};
// The recording the player opened to watch, if any. The page hands its
// bytes over once, straight into the program's memory.
std::optional<WatchedFile> recordingToWatch();

// A notice under the picture, whole: one too long for the bottom row is
// not cut at 80 columns there.
void showNotice(const std::string& text);

// A new game: the page starts again.
[[noreturn]] void startAgain();

}  // namespace web
