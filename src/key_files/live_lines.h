// A recording that comes a line at a time as it is played (a game watched on
// a server), read with the recording reader's own rules: each line after the
// lines before it, its keys and its end handed to the key feed
// (platform::LiveRecording), its check lines kept for the run loop, which
// takes them between ticks. The terminal's and the window's viewer
// (tenlanes --watch) and the page's read a game's lines the same way here.
//
// Not safe from two threads: a program whose lines come on a thread of their
// own holds a lock around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_files/key_script.h"
#include "platform/live_recording.h"
#include "protocol/limits.h"

namespace key_files {

// A server holds at most this much of a live game, its line ends counted.
inline constexpr std::size_t kMaxLiveGameBytes = protocol::kMaxGame.bytes;

class LiveLines {
public:
    // Line `number` of the recording (from 1), without its line end; the
    // lines between the last one and it are blank ones (a stream of events
    // never passes on one with no data), and a number already taken is
    // passed by (sent again after a reconnection). Empty when the line may
    // come there; otherwise why not, in a line, and the recording is broken
    // off before it.
    std::string line(long number, std::string_view text);
    // Nothing more will come (the stream has ended, or is lost for good):
    // what came is played to its end.
    void over();
    bool isOver() const { return over_; }
    // Whether the recording's end line has come: the game ended as played.
    bool endLineCame() const { return endLineCame_; }

    std::optional<std::uint32_t> seed() const { return sofar_.seed; }
    platform::LiveRecording& recording() { return recording_; }

    // Between ticks, once `ticks` have been played: the check lines come so
    // far join those of the run loop, but for a check of a tick already
    // played (its tick's record is gone).
    void takeChecks(std::int64_t ticks);
    const std::vector<Check>& checks() const { return checks_; }
    // Whether the check line for `tick` has come, or can come no more.
    bool checkCameFor(std::int64_t tick) const;

private:
    std::string broken(long number, std::string_view why);

    platform::LiveRecording recording_;
    LinesSoFar sofar_;
    long lastLine_ = 0;
    std::size_t bytes_ = 0;
    bool over_ = false;
    bool endLineCame_ = false;
    std::vector<Check> arrived_;
    std::vector<Check> checks_;
};

}  // namespace key_files
