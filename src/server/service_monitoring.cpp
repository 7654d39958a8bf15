// The operator's two addresses: /healthz, whether the server can do its
// work now and why not, and /metrics, its counters.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/service.h"
#include "server/text.h"
#include "server/verifier.h"

namespace server {
namespace {

// Whether replays can be run: the program there and runnable, and the
// last replay started ("" when so).
std::string replayProblem(const Metrics& metrics) {
    try {
        const std::string& program = replayProgram();
        if (::access(program.c_str(), X_OK) != 0)
            return "the replay program " + program + " cannot be run: " + std::strerror(errno);
    } catch (const std::exception& e) {
        return e.what();
    }
    if (std::string failure = metrics.replayFailure(); !failure.empty())
        return "the last replay could not be started: " + failure;
    return "";
}

Response uncached(Response r) {
    r.headers.clear();
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

}  // namespace

Response Service::healthz(const Request&, const RouteMatch&) {
    if (!metrics_) return errorResponse(404, "no such address");
    std::string database = "reachable";
    bool ready = true;
    try {
        store_.game(1);
    } catch (const std::exception& e) {
        database = std::string("cannot be reached: ") + e.what();
        ready = false;
    }
    std::string replays = replayProblem(*metrics_);
    if (replays.empty()) replays = "alive";
    else ready = false;
    const MetricsGauges g = metrics_->gauges ? metrics_->gauges() : MetricsGauges{};
    Response r = uncached(jsonResponse(
        ready ? 200 : 503, std::string("{\"ready\":") + (ready ? "true" : "false") +
                               ",\"database\":" + jsonString(database) + ",\"replays\":" + jsonString(replays) +
                               ",\"replayQueue\":" + std::to_string(g.replayQueue) +
                               ",\"replayQueueLimit\":" + std::to_string(g.replayQueueLimit) + "}"));
    // The log says what is wrong, and only that.
    if (database != "reachable") r.reason = "the database " + database;
    if (replays != "alive") r.reason += (r.reason.empty() ? "" : "; ") + std::string("the replays: ") + replays;
    if (!ready) r.reason = "not ready: " + r.reason;
    return r;
}

Response Service::metrics(const Request&, const RouteMatch&) {
    if (!metrics_) return errorResponse(404, "no such address");
    std::optional<std::int64_t> playing;
    try {
        playing = static_cast<std::int64_t>(store_.playingLive(live_.maxGames()).size());
    } catch (const std::exception&) {
        // The database's trouble shows in /healthz; the counters still count.
    }
    Response r;
    r.contentType = "text/plain; version=0.0.4; charset=utf-8";
    r.body = metrics_->exposition(playing);
    return uncached(std::move(r));
}

}  // namespace server
