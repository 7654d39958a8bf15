// What an operator watches: the server's counters, kept with relaxed
// atomics in fixed tables so that a request costs a few increments and no
// lock, and written at a scrape (GET /metrics) in Prometheus's text format
// by prometheus-cpp's serializer. What is a level rather than a count (the
// replays waiting, the live games, the spectators, the relay's bytes) is
// read from its holders at the scrape.
//
//   tenlanes_http_requests_total{route,status}       answers, by route row and status
//   tenlanes_uploads_accepted_total{result}          stored, already_stored
//   tenlanes_uploads_refused_total{reason}           bad_request, name_taken, too_slow, too_large,
//                                                    replay_refused, rate_limited (an address's or a
//                                                    token's share spent), busy, failed
//   tenlanes_replays_total, tenlanes_replay_cpu_seconds_total
//   tenlanes_replay_queue, tenlanes_replay_queue_limit
//   tenlanes_live_games, tenlanes_spectators, tenlanes_relay_games, tenlanes_relay_held_bytes
//   tenlanes_database_call_seconds{call}             a histogram of the store's calls
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct Route;

// The store's calls, as the latency histogram names them.
enum class DatabaseCall {
    AddGame,
    KeyNames,
    MoveToken,
    Table,
    Game,
    Recording,
    GameCount,
    GamesVersion,
    GamesWithoutIdentity,
    SetPlayed,
    StartLive,
    UpdateLive,
    LiveGame,
    LiveLines,
    PlayingLive,
    QuietLive,
    ForgetLive,
    KeepStory,
    Story,
};
inline constexpr std::size_t kDatabaseCalls = 19;

// The levels read at a scrape from what holds them.
struct MetricsGauges {
    std::int64_t replayQueue = 0;       // replays running and waiting
    std::int64_t replayQueueLimit = 0;  // past it, an upload is refused as busy
    std::int64_t spectators = 0;
    std::int64_t relayGames = 0;  // live games held in memory for spectators
    std::int64_t relayBytes = 0;  // their lines
};

class Metrics {
public:
    Metrics();
    Metrics(const Metrics&) = delete;
    Metrics& operator=(const Metrics&) = delete;

    // A request answered with `status` by its row of the route table (none:
    // it fitted none, or was refused before it was read); an upload's is
    // counted as accepted or refused, by its reason, too.
    void answered(const Route* route, int status) noexcept;
    // A replay's child ended after `cpuSeconds` of the processor.
    void replayed(double cpuSeconds) noexcept;
    // A replay that could not be started (no process, no pipe), or one
    // that was: the replays are not alive while the last could not.
    void replayStarted() noexcept;
    void replayFailed(std::string_view why);
    // Empty while the last replay started, or none has been tried.
    std::string replayFailure() const;
    void databaseCall(DatabaseCall call, std::chrono::nanoseconds took) noexcept;

    // Where the levels come from: set once, before the first request.
    std::function<MetricsGauges()> gauges;

    // Every metric in the text exposition format, `liveGames` the games
    // being played as the store has them (none when it cannot say).
    std::string exposition(std::optional<std::int64_t> liveGames) const;

    // The latency histogram's upper bounds, in seconds (+Inf after them).
    static constexpr std::array<double, 14> kLatencyBounds{0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                           0.1,    0.25,  0.5,    1,     2.5,  5,     10};

private:
    // Statuses 100 to 599, for each row of the route table and for none.
    static constexpr int kFirstStatus = 100;
    static constexpr int kStatuses = 500;
    struct RouteCounts {
        std::array<std::atomic<std::uint64_t>, kStatuses> byStatus{};
    };
    std::unique_ptr<RouteCounts[]> requests_;
    std::size_t routeRows_;

    struct Latency {
        std::array<std::atomic<std::uint64_t>, kLatencyBounds.size() + 1> buckets{};  // not cumulative
        std::atomic<std::uint64_t> nanoseconds{0};
    };
    std::array<Latency, kDatabaseCalls> latency_{};

    std::atomic<std::uint64_t> replays_{0};
    std::atomic<std::uint64_t> replayMicroseconds_{0};
    std::atomic<bool> replayFailing_{false};
    mutable std::mutex failureMutex_;  // only while a replay fails to start
    std::string replayFailure_;
};

// The upload's result as the metrics name it, from the status it was
// answered with: "stored" or "already_stored" for one accepted, otherwise
// the reason it was refused.
std::string_view uploadOutcome(int status);
bool uploadAccepted(int status);

}  // namespace server
