/*
 * Works through the stored games that lack an identity on one background thread, replaying each
 * and writing the outcome to the store. While a look finds games it looks again at once; otherwise
 * it sleeps.
 */
#include "server/backfill.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "server/game_entry.h"
#include "server/verifier.h"

namespace server {

// The thread is the last member, so the mutex and condition it uses exist before it starts and
// outlive its join.
Backfill::Backfill(Store& store, int idleSeconds)
    : store_(store), idleSeconds_(idleSeconds), thread_([this](std::stop_token stop) { run(stop); }) {}

Backfill::~Backfill() {
    thread_.request_stop();
    wake_.notify_all();
}

void Backfill::run(std::stop_token stop) {
    constexpr int kAtOnce = 4;
    while (!stop.stop_requested()) {
        bool more = false;
        try {
            for (const auto& [id, recording] : store_.gamesWithoutIdentity(kAtOnce)) {
                if (stop.stop_requested()) return;
                more = true;
                const Verdict verdict = verifyInChild(recording);
                if (!verdict.accepted) {
                    store_.setPlayed(id, nullptr);
                    continue;
                }
                NewGame played;
                played.seed = verdict.seed;
                describePlayed(played, verdict.played());
                store_.setPlayed(id, &played);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tenlanes-server: a stored game's replay in the background: %s\n", e.what());
            // Without this a game that keeps failing would be retried in a tight loop; now the
            // next try comes after the idle wait.
            more = false;
        }
        if (more) continue;
        std::unique_lock lock(mutex_);
        // The predicate is never true, so only a stop or the timeout ends the wait.
        wake_.wait_for(lock, stop, std::chrono::seconds(idleSeconds_), [] { return false; });
    }
}

}  // namespace server
