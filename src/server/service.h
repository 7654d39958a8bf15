// What the server answers, without the network: routes, tables as JSON and
// HTML, uploads admitted, checked and stored. The connection code calls it
// from threads that may block (the store's calls, the replays).
//
//   POST /api/games?name=NAME        a recording; Authorization: Bearer TOKEN
//   GET  /api/scores[?seed=N|?day=YYYY-MM-DD][&page=K]
//   GET  /api/games/ID, /api/games/ID/recording
//   GET  /api/daily[?day=YYYY-MM-DD]
//   GET  /scores[?seed=N|?day=...][&page=K]  the same tables as a page
//   GET  /games/ID                   the page's index.html, which plays it
//   GET  /api/live, /live/ID         the games being played (live_games.h);
//                                    the page, which watches one
//   GET  /FILE                       the page's files (--site)
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "server/http_types.h"
#include "server/live_games.h"
#include "server/rate_limit.h"
#include "server/site_files.h"
#include "server/store.h"
#include "server/verify.h"

namespace server {

inline constexpr int kGamesPerPage = 50;

// An upload let in, waiting for its replay.
struct Upload {
    std::string name;
    std::string tokenHash;
};

class Service {
public:
    Service(Store& store, std::unique_ptr<SiteFiles> site, int uploadsPerMinute, LiveGames& live);

    // Whether the request is an upload (its body may be large).
    static bool isUpload(const std::string& method, const std::string& target);
    // The largest body the request may have.
    static std::size_t bodyLimit(const std::string& method, const std::string& target);

    LiveGames& live() { return live_; }

    // An upload's name, token and address checked before its body is
    // replayed: the upload, or the answer that refuses it.
    std::variant<Upload, Response> admit(const Request& request);
    // The replayed upload stored, or refused by its verdict.
    Response store(const Upload& upload, const std::string& recording, const Verdict& verdict);

    // Every request that is not an upload.
    Response answer(const Request& request);

    // The clock, for the tests of days; the real one by default.
    std::function<std::time_t()> now = [] { return std::time(nullptr); };

private:
    Response apiScores(const std::string& query);
    Response htmlScores(const std::string& query);
    Response daily(const std::string& query);

    Store& store_;
    std::unique_ptr<SiteFiles> site_;
    RateLimit uploads_;
    LiveGames& live_;
};

}  // namespace server
