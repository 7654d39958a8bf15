// Writing a recording, the same bytes from every program that plays with a
// player (the terminal, the window, the page): two comment lines (the
// version and when the run started, in UTC; how to replay it), the seed, every
// key a read returned, the record's digest every 1,000 ticks, and how the run
// ended. Where the lines go is the program's: a file, the browser's storage.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "key_files/run_end.h"

namespace key_files {

// A check line every this many ticks.
inline constexpr std::int64_t kCheckEvery = 1000;
// The comment line before the end line of a run whose game left in play had
// not begun its first wave: `tenlanes --resume` passes such a recording by,
// as the closing line does not offer it.
inline constexpr char kNotBegunNote[] = "# the game left in play had not begun its first wave\n";
// The comment line before that one when a game was lost earlier in the run:
// the run still has a score, the last lost game's, however the run ended (a
// signal, the terminal gone), which `tenlanes --submit` looks for.
inline constexpr char kLostGameNote[] = "# a game of this run was lost: the last one lost is its score\n";

class RecordingWriter {
public:
    // Takes whole lines, each as soon as it is known.
    using Sink = std::function<void(const std::string& lines)>;
    explicit RecordingWriter(Sink sink) : sink_(std::move(sink)) {}

    // The header and the seed line; `started` is when the run started.
    void begin(std::string_view version, std::time_t started, std::uint32_t seed);
    // The key that read `read` returned.
    bool key(long read, int code);
    // After tick `tick` of the game in play: a check line when the tick is a
    // multiple of 1,000, except on the quit tick, whose record differs from
    // a resumed run's (which drops the quit key).
    void tickDone(std::int64_t tick);
    // The end line, after the notes above when `gameBegan` is false: the
    // lost game's first when `lostAGame`.
    bool end(long read, const Ending& how, bool gameBegan, bool lostAGame);

    // key() and end() write nothing, and return false, for a read beyond
    // the last a recording can hold (kMaxScriptRead): a file that nothing
    // reads back would follow. From then on nothing more is written, so the
    // recording is whole up to there.
    bool full() const { return full_; }

private:
    bool fits(long read);

    Sink sink_;
    bool full_ = false;
};

}  // namespace key_files
