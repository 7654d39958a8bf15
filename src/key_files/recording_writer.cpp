/*
 * Formats a recording's lines and hands them to the sink, keeping no text of its own. begin()
 * comes first, then keys and checks as the game is played, then end(). The state they share is
 * `full_`, which stops all later lines once a read is out of range.
 */
#include "key_files/recording_writer.h"

#include "key_files/key_script.h"
#include "state/digest.h"
#include "state/state.h"

namespace key_files {
namespace {

std::string utcText(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc));
}

}  // namespace

void RecordingWriter::begin(std::string_view version, std::time_t started, std::uint32_t seed) {
    sink_("# Ten Lanes " + std::string(version) + " recording, started " + utcText(started) + "\n" +
          "# replay it with: tenlanes --replay FILE, or tenlanes-sim --keys FILE --frames\n" + seedLine(seed));
}

bool RecordingWriter::fits(long read) {
    // Never cleared again: after one read too high, even a lower one is refused.
    if (read > kMaxScriptRead) full_ = true;
    return !full_;
}

bool RecordingWriter::key(long read, int code) {
    if (!fits(read)) return false;
    sink_(keyLine(read, code));
    return true;
}

void RecordingWriter::tickDone(std::int64_t tick) {
    if (!full_ && !game.quitRequested && tick % kCheckEvery == 0) sink_(checkLine(tick, gameDigest()));
}

bool RecordingWriter::end(long read, const Ending& how, bool gameBegan, bool lostAGame) {
    if (!fits(read)) return false;
    std::string notes;
    if (!gameBegan) notes = std::string(lostAGame ? kLostGameNote : "") + kNotBegunNote;
    // Notes and end line go in one call, so the sink gets them together.
    sink_(notes + endLine(read, how));
    return true;
}

}  // namespace key_files
