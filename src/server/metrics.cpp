/*
 * Counts events in fixed arrays of atomics and turns them into Prometheus text when asked.
 * Requests are counted by route row and status, replays by number and processor time, and store
 * calls by latency bucket. The recording methods only add to these counters; exposition later
 * reads them, derives the upload families from the request counts, and adds the levels it gets
 * from the gauges function. The one piece of state behind a mutex is the text of the last failure
 * to start a replay.
 */
#include "server/metrics.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "server/routes.h"

namespace server {
namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// Indexed by DatabaseCall, so the order must follow the enum: gameCount is at 6 and story at 18. A
// swapped pair would still compile and show one call's times under the other's name.
constexpr std::string_view kCallNames[kDatabaseCalls] = {
    "addGame",      "keyNames",             "moveToken", "table",      "game",     "recording",
    "gameCount",    "gamesVersion",         "gamesWithoutIdentity",    "setPlayed", "startLive",  "updateLive",
    "liveGame",     "liveLines",            "playingLive", "quietLive", "forgetLive", "keepStory", "story",
};

// An upload's answer by its status: what the metrics call it.
struct UploadStatus {
    int status;
    std::string_view outcome;
};
constexpr UploadStatus kUploadStatuses[] = {
    {201, "stored"},       {200, "already_stored"}, {400, "bad_request"}, {403, "name_taken"},
    {408, "too_slow"},     {413, "too_large"},      {422, "replay_refused"}, {429, "rate_limited"},
    {503, "busy"},         {500, "failed"},
};

// The route row's name in the metrics: its methods and pattern, as the
// table writes them.
std::string routeName(const Route* route) {
    if (!route) return "none";
    return std::string(route->methods) + " " + std::string(route->pattern);
}

ClientMetric valued(double value, MetricType type, std::vector<ClientMetric::Label> labels = {}) {
    ClientMetric m;
    m.label = std::move(labels);
    // The serializer reads the member that fits the family's type, so the type given here must be
    // the one given to family().
    if (type == MetricType::Counter) m.counter.value = value;
    else m.gauge.value = value;
    return m;
}

MetricFamily family(std::string name, std::string help, MetricType type, std::vector<ClientMetric> metrics) {
    return MetricFamily{std::move(name), std::move(help), type, std::move(metrics)};
}

// The row is the route's distance from the start of the table, so route must point into routes()
// itself and not at a copy. No route gets the row past the end: with 12 routes, rows 0 to 11 are
// theirs and 12 is for none.
std::size_t rowOf(const Route* route) {
    const auto table = routes();
    return route ? static_cast<std::size_t>(route - table.data()) : table.size();
}

}  // namespace

std::string_view uploadOutcome(int status) {
    for (const UploadStatus& s : kUploadStatuses)
        if (s.status == status) return s.outcome;
    // A status outside the table, such as 404, still gets a name, so its count is not lost.
    return "other";
}

bool uploadAccepted(int status) { return status == 200 || status == 201; }

Metrics::Metrics()
    : requests_(std::make_unique<RouteCounts[]>(routes().size() + 1)), routeRows_(routes().size() + 1) {}

void Metrics::answered(const Route* route, int status) noexcept {
    // Keeps the index inside the row: 404 lands at 304, but 600 would land at 500, one past the
    // last, and is counted as a 500 instead.
    if (status < kFirstStatus || status >= kFirstStatus + kStatuses) status = 500;
    requests_[rowOf(route)].byStatus[static_cast<std::size_t>(status - kFirstStatus)].fetch_add(
        1, std::memory_order_relaxed);
}

void Metrics::replayed(double cpuSeconds) noexcept {
    replays_.fetch_add(1, std::memory_order_relaxed);
    // Whole microseconds, so that an integer atomic can add them up: 0.25 seconds is kept as
    // 250000, and exposition divides by 1e6. A negative time counts as 0, as it has no meaning
    // once unsigned.
    replayMicroseconds_.fetch_add(static_cast<std::uint64_t>(std::llround(std::max(0.0, cpuSeconds) * 1e6)),
                                  std::memory_order_relaxed);
}

void Metrics::replayStarted() noexcept {
    // With no failure on record, the usual case, this ends without taking the lock.
    if (!replayFailing_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(failureMutex_);
    replayFailing_.store(false, std::memory_order_relaxed);
    replayFailure_.clear();
}

void Metrics::replayFailed(std::string_view why) {
    std::lock_guard lock(failureMutex_);
    // The flag and the text change under one lock, so that a start and a failure at the same
    // moment cannot leave the flag of one with the text of the other.
    replayFailing_.store(true, std::memory_order_relaxed);
    replayFailure_ = std::string(why);
}

std::string Metrics::replayFailure() const {
    std::lock_guard lock(failureMutex_);
    return replayFailure_;
}

void Metrics::databaseCall(DatabaseCall call, std::chrono::nanoseconds took) noexcept {
    Latency& l = latency_[static_cast<std::size_t>(call)];
    const double seconds = std::chrono::duration<double>(took).count();
    // Finds the first bound that is not below the time: 0.003 seconds passes 0.0005, 0.001 and
    // 0.0025 and lands in bucket 3, as does exactly 0.005. Anything over 10 seconds ends in bucket
    // 14, the one without a bound.
    std::size_t bucket = 0;
    while (bucket < kLatencyBounds.size() && seconds > kLatencyBounds[bucket]) ++bucket;
    l.buckets[bucket].fetch_add(1, std::memory_order_relaxed);
    l.nanoseconds.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(0, took.count())),
                            std::memory_order_relaxed);
}

// Counters are read one by one while requests go on adding to them, so the text is not a snapshot
// of a single instant.
std::string Metrics::exposition(std::optional<std::int64_t> liveGames) const {
    std::vector<MetricFamily> families;
    const auto load = [](const std::atomic<std::uint64_t>& a) {
        return static_cast<double>(a.load(std::memory_order_relaxed));
    };

    // Requests, and of the uploads' row the same answers as uploads.
    std::vector<ClientMetric> requests, accepted, refused;
    const auto table = routes();
    for (std::size_t row = 0; row < routeRows_; ++row) {
        // The last row has no entry in the table; the null route makes routeName write "none".
        const Route* route = row < table.size() ? &table[row] : nullptr;
        for (int i = 0; i < kStatuses; ++i) {
            const double n = load(requests_[row].byStatus[static_cast<std::size_t>(i)]);
            // A pair of route and status shows up only once it has been counted, which keeps
            // hundreds of zero lines per route out of the text.
            if (n == 0) continue;
            const int status = kFirstStatus + i;
            requests.push_back(
                valued(n, MetricType::Counter, {{"route", routeName(route)}, {"status", std::to_string(status)}}));
            // A 201 here adds to the accepted family with result "stored", a 413 to the refused
            // one with reason "too_large".
            if (route && route->way == Way::Upload) {
                const std::string outcome(uploadOutcome(status));
                (uploadAccepted(status) ? accepted : refused)
                    .push_back(valued(n, MetricType::Counter,
                                      {{uploadAccepted(status) ? "result" : "reason", outcome}}));
            }
        }
    }
    families.push_back(family("tenlanes_http_requests_total",
                              "Requests answered, by the route table's row (none: no row took it) and status.",
                              MetricType::Counter, std::move(requests)));
    families.push_back(family("tenlanes_uploads_accepted_total", "Uploads stored, or found stored already.",
                              MetricType::Counter, std::move(accepted)));
    families.push_back(family("tenlanes_uploads_refused_total", "Uploads refused, by the reason.",
                              MetricType::Counter, std::move(refused)));

    families.push_back(family("tenlanes_replays_total", "Replays whose child process ended.", MetricType::Counter,
                              {valued(load(replays_), MetricType::Counter)}));
    families.push_back(family("tenlanes_replay_cpu_seconds_total", "Processor time the replays' children took.",
                              MetricType::Counter, {valued(load(replayMicroseconds_) / 1e6, MetricType::Counter)}));

    // Asked once, so the levels below come from one reading; with no function set they are 0.
    const MetricsGauges g = gauges ? gauges() : MetricsGauges{};
    const auto gauge = [&](const char* name, const char* help, std::int64_t value) {
        families.push_back(family(name, help, MetricType::Gauge,
                                  {valued(static_cast<double>(value), MetricType::Gauge)}));
    };
    gauge("tenlanes_replay_queue", "Replays running and waiting.", g.replayQueue);
    gauge("tenlanes_replay_queue_limit", "Replays running and waiting past which an upload is refused as busy.",
          g.replayQueueLimit);
    // Left out when the number is not known, since a 0 would read as no games.
    if (liveGames) gauge("tenlanes_live_games", "Games being played and shared, as the store has them.", *liveGames);
    gauge("tenlanes_spectators", "Spectators of live games connected to this process.", g.spectators);
    gauge("tenlanes_relay_games", "Live games held in this process's memory for their spectators.", g.relayGames);
    gauge("tenlanes_relay_held_bytes", "Bytes of live games' lines held in this process's memory.", g.relayBytes);

    std::vector<ClientMetric> calls;
    for (std::size_t c = 0; c < kDatabaseCalls; ++c) {
        const Latency& l = latency_[c];
        ClientMetric m;
        m.label = {{"call", std::string(kCallNames[c])}};
        // Prometheus wants each bucket to include those below it: stored counts of 2, 0 and 3 are
        // written as 2, 2 and 5.
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b < l.buckets.size(); ++b) {
            cumulative += l.buckets[b].load(std::memory_order_relaxed);
            m.histogram.bucket.push_back(
                {cumulative, b < kLatencyBounds.size() ? kLatencyBounds[b] : std::numeric_limits<double>::infinity()});
        }
        if (cumulative == 0) continue;
        // Taken from the buckets just read, so it equals the +Inf bucket. The sum is a separate
        // atomic and can be a call ahead or behind.
        m.histogram.sample_count = cumulative;
        m.histogram.sample_sum = load(l.nanoseconds) / 1e9;
        calls.push_back(std::move(m));
    }
    families.push_back(family("tenlanes_database_call_seconds", "The store's calls, by the call, in seconds.",
                              MetricType::Histogram, std::move(calls)));

    std::ostringstream out;
    prometheus::TextSerializer().Serialize(out, families);
    return out.str();
}

}  // namespace server
