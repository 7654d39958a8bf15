// What the server answers, without the network: tables as JSON and HTML,
// uploads admitted, checked and stored, the page's files; one handler for
// each row of the route table (routes.h). The connection code calls it from
// threads that may block (the store's calls, the replays).
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "server/game_entry.h"
#include "server/http_types.h"
#include "server/live_games.h"
#include "server/metrics.h"
#include "server/named_player.h"
#include "server/routes.h"
#include "server/rate_limit.h"
#include "server/site_files.h"
#include "server/store.h"
#include "server/verify.h"

namespace server {

// An upload let in, waiting for its replay.
using Upload = NamedPlayer;

class Service {
public:
    // `budget`: the replay ticks an upload needs left, and spends (none: no bound).
    Service(Store& store, std::unique_ptr<SiteFiles> site, int uploadsPerMinute, LiveGames& live,
            ReplayBudget* budget = nullptr);

    LiveGames& live() { return live_; }

    // An upload's name, token and address checked before its body is
    // replayed: the upload, or the answer that refuses it.
    std::variant<Upload, Response> admit(const Request& request);
    // The replayed upload stored, or refused by its verdict.
    Response store(const Upload& upload, const std::string& recording, const Verdict& verdict);

    // Names held from before names were keyed given their keys, at most
    // `most` of them: how many were (Store::keyNames).
    int keyOldNames(int most);

    // A request the service answers (its route's way is Way::Answer), or
    // the refusal of one that fits no route.
    Response answer(const Request& request, const Routed& routed);
    // The same, routed here.
    Response answer(const Request& request);

    // The answer kept in memory for a request, if it asks for a table kept
    // so and the store has stored no game since it was made: no call of the
    // store's, so the connection gives it without waiting for the work pool.
    // The same answer is given until the version moves, so that the
    // connection may keep what it makes of it (its bytes on the wire) as long.
    std::shared_ptr<const Response> keptAnswer(const Request& request, const Routed& routed);

    // The handlers of the route table.
    Response scoresJson(const Request& request, const RouteMatch& match);
    Response scoresPage(const Request& request, const RouteMatch& match);
    Response playerJson(const Request& request, const RouteMatch& match);
    Response playerPage(const Request& request, const RouteMatch& match);
    Response daily(const Request& request, const RouteMatch& match);
    Response game(const Request& request, const RouteMatch& match);
    Response recording(const Request& request, const RouteMatch& match);
    Response story(const Request& request, const RouteMatch& match);
    Response noSuchAddress(const Request& request, const RouteMatch& match);
    Response gamePage(const Request& request, const RouteMatch& match);
    Response liveList(const Request& request, const RouteMatch& match);
    Response livePage(const Request& request, const RouteMatch& match);
    Response siteFile(const Request& request, const RouteMatch& match);
    Response healthz(const Request& request, const RouteMatch& match);
    Response metrics(const Request& request, const RouteMatch& match);

    // The counters /metrics and /healthz read; without them both answer 404.
    void monitorWith(Metrics& metrics) { metrics_ = &metrics; }
    Metrics* monitored() const { return metrics_; }

    // What an upload is stored within.
    StorageLimits storage;

    // The clock, for the tests of days; the real one by default.
    std::function<std::time_t()> now = [] { return std::time(nullptr); };

private:
    // A table's answer kept in memory: which (the day, for today's), and
    // the store's games version it was made at.
    struct KeptTable {
        std::string which;
        std::uint64_t version = 0;
        std::shared_ptr<const Response> answer;
    };
    Response kept(KeptTable& slot, const std::string& which, const std::function<Response()>& make);
    Response watchingPage(const Request& request);

    Store& store_;
    std::unique_ptr<SiteFiles> site_;
    RateLimit uploads_;
    LiveGames& live_;
    std::mutex keptMutex_;
    KeptTable kept_[2];  // all games, today's
    ReplayBudget* budget_;
    Metrics* metrics_ = nullptr;
};

}  // namespace server
