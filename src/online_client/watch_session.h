// tenlanes --watch URL: a game on a server watched as it is played, in the
// terminal or a window, with the viewer of recordings and its keys. Its
// lines come on the stream's thread (watch_stream.h), are read there one at a
// time with the recording reader's own rules (key_files/live_lines.h), and
// reach the key feed as keys, the player's reads and the end
// (platform/live_recording.h); its check lines reach the run loop between
// ticks. Far behind, it catches up
// at full speed; then it follows at the player's pace, and never plays a
// read the player has not made.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "key_files/key_script.h"
#include "key_files/live_lines.h"
#include "online_client/live_address.h"
#include "online_client/watch_stream.h"
#include "platform/live_recording.h"

namespace online_client {

class LiveWatch {
public:
    explicit LiveWatch(const LiveGameAddress& address);
    ~LiveWatch();
    LiveWatch(const LiveWatch&) = delete;
    LiveWatch& operator=(const LiveWatch&) = delete;

    // Waits up to `patience` for the game's seed line; nothing when it did
    // not come, and problem() says why.
    std::optional<std::uint32_t> awaitSeed(std::chrono::milliseconds patience);
    // Why the game cannot be watched (or stopped being watchable), in one
    // line; empty when nothing went wrong for good.
    std::string problem();
    // Whether the server does not know the game at all.
    bool unknownGame();

    platform::LiveRecording& recording() { return lines_.recording(); }

    // The game's thread, between ticks: the check lines come so far, for
    // the run loop; `ticks` have been played, and a check line for one of
    // them that comes only now is passed by (its tick's record is gone).
    const std::vector<key_files::Check>& checks() const { return lines_.checks(); }
    void takeChecks(std::int64_t ticks);
    // Whether the check line for `tick` has come (or can come no more: the
    // stream is over).
    bool checkCameFor(std::int64_t tick);

    // How the game ended on the server, once it has.
    std::optional<LiveEnd> end();
    // A game whose end line has come is stored or refused by the server a
    // moment later (it replays the game first): waits up to `patience` for
    // the server's word, or for the stream to end without it.
    std::optional<LiveEnd> awaitEnd(std::chrono::milliseconds patience);

private:
    void line(long number, const std::string& text);
    void stopped(const std::string& problem);

    std::mutex mutex_;
    std::condition_variable changed_;  // the seed came, or the stream ended
    // Its checks() are the game's thread's alone: the stream's thread only
    // adds to the lines that arrived, under the lock.
    key_files::LiveLines lines_;
    std::optional<LiveEnd> end_;
    bool streamDone_ = false;
    std::string problem_;
    // Last, so that its thread has stopped before what it reaches goes.
    std::unique_ptr<LiveStream> stream_;
};

}  // namespace online_client
