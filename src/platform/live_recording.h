// A recording that comes as it is played (a game shared to a server and
// watched there): its keys, how many reads the player has made, and its
// end, handed over by another thread (the network's) and taken by the key
// feed on the game's thread. The feed never plays a read before the player
// has made it: the keys of a read may still be on their way.
#pragma once

#include <mutex>
#include <vector>

#include "platform/key_script_queue.h"
#include "platform/program_screens.h"
#include "protocol/live_status.h"

namespace platform {


class LiveRecording {
public:
    // The network's thread. Keys come in the order of their reads.
    void addKey(KeyEvent key);
    void playerRead(long reads);
    // The recording's end line: no read after `lastRead`.
    void ended(long lastRead);
    // Nothing more will come (the stream is lost for good): what has come
    // is played to its end.
    void broken();
    // What the player is doing, as the server last said.
    void playerStatus(protocol::LiveStatus status);
    // The connection to the server is lost (and being made again), or back.
    void linkLost(bool lost);

    // The game's thread: what has come since the last look.
    struct News {
        std::vector<KeyEvent> keys;
        long reads = 0;        // the reads the player is known to have made
        long lastRead = -1;    // the end line's read, once it has come
        bool over = false;     // nothing more will come (ended or broken)
        LiveSituation situation;  // the player's status and the link, as they stand
    };
    News take();

private:
    std::mutex mutex_;
    std::vector<KeyEvent> keys_;
    long reads_ = 0;
    long lastRead_ = -1;
    bool over_ = false;
    LiveSituation situation_;
};

}  // namespace platform
