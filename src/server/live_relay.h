// The live games watched through this process: each game's lines held once
// in memory, shared by all its spectators, each of whom only keeps how far
// it has been sent. News of a game (from this process's store calls, or
// heard from another process) adds its lines and wakes its spectators; a
// spectator that falls too far behind is dropped, and nobody else waits for
// it. It knows no network: a spectator's connection gives it a way to be
// woken, and asks it what to send.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "protocol/limits.h"
#include "protocol/server_defaults.h"
#include "server/live_games.h"

namespace server {

// The reads events a spectator gets, at most one in this time.
inline constexpr std::chrono::milliseconds kReadsEvery{100};

struct RelayLimits {
    int games = 200;          // held at once
    int spectators = 10000;   // at once, all games together
    int spectatorsPerAddress = protocol::kSpectatorsPerAddressOption.byDefault;  // at once, from one address
    // The lines held, all games together: a game that would pass it is let
    // go, its spectators dropped, and none joins a game beyond it.
    std::size_t bytes = static_cast<std::size_t>(protocol::kRelayMemoryOption.byDefault) << 20;
};

class LiveRelay {
public:
    using Clock = std::chrono::steady_clock;
    // The lines after `after` and the state with them, from the store; nothing
    // for a game it does not have. Blocks.
    using Fetch = std::function<std::optional<LiveNews>(const std::string& id, std::int64_t after)>;
    // Runs a call where it may block (the store's threads).
    using Post = std::function<void(std::function<void()>)>;
    // Wakes a spectator's connection, from any thread and without blocking;
    // `drop`: it is to close.
    using Wake = std::function<void(bool drop)>;

    LiveRelay(Fetch fetch, Post post, RelayLimits limits);
    LiveRelay(const LiveRelay&) = delete;
    LiveRelay& operator=(const LiveRelay&) = delete;

    struct Game;
    struct Spectator;
    enum class Joined { Watching, NoSuchGame, Full, AddressFull };

    // A spectator of game `id` that has its lines through `after`. Blocks
    // (the store) for a game not held here yet.
    // `address` is the spectator's, counted within spectatorsPerAddress.
    std::pair<Joined, std::shared_ptr<Spectator>> join(const std::string& id, std::int64_t after, Wake wake,
                                                       const std::string& address = {});
    void leave(const std::shared_ptr<Spectator>& spectator);

    // What to send `spectator` now, as a stream's events, added to `out`
    // until it holds about `budget` bytes; whether to close once it is sent,
    // and when to ask again if nothing wakes it before.
    struct Next {
        bool close = false;
        std::optional<Clock::time_point> askAt;
    };
    Next take(Spectator& spectator, std::string& out, std::size_t budget, Clock::time_point now);

    // A game's news from this process's own store calls.
    void advance(const LiveNews& news);
    // Another process's news, as livePayload() says it (store.h).
    void heard(const std::string& payload);
    // News may have been missed: every game held is fetched again.
    void resync();

    std::size_t spectators() const;
    // The bytes of the lines held, all games together.
    std::size_t heldBytes() const;
    // The games held here and the bytes of their lines, for the metrics.
    struct Held {
        std::size_t games = 0;
        std::size_t bytes = 0;
    };
    Held held() const;

private:
    std::shared_ptr<Game> find(const std::string& id);
    // Under the game's lock: adds what `news` has beyond the lines held, and
    // wakes the spectators if anything changed. False when lines are
    // missing before the news, which a fetch then brings.
    bool apply(Game& game, const LiveNews& news);
    void fetchLater(const std::shared_ptr<Game>& game);
    void fetchNow(const std::shared_ptr<Game>& game);

    Fetch fetch_;
    Post post_;
    RelayLimits limits_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Game>> games_;
    std::size_t spectators_ = 0;
    std::unordered_map<std::string, int> byAddress_;
    std::atomic<std::size_t> heldBytes_{0};
};

}  // namespace server
