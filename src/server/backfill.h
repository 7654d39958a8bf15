// Games stored before games had identities get theirs in the background: a
// few at a time, each replayed in a child as an upload is, one replay at a
// time, so that a server with a million of them starts at once and its
// replays of new uploads keep their processors. Until a game has its
// identity, a copy of it is told apart only by its text.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/store.h"

namespace server {

class Backfill {
public:
    // Starts at once; `idleSeconds` between looks when none is left.
    explicit Backfill(Store& store, int idleSeconds = 600);
    // Stops after the replay in hand.
    ~Backfill();
    Backfill(const Backfill&) = delete;
    Backfill& operator=(const Backfill&) = delete;

private:
    void run(std::stop_token stop);

    Store& store_;
    int idleSeconds_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

}  // namespace server
