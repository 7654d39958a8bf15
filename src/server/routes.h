// Every route of the server in one table: its methods, its path, the body it
// may have, what lets it in before its body is read, and how it is served.
// The connection code (http_server.cpp) reads it to bound and admit a
// request; the service (service.h) to answer it. A new endpoint is a row
// here and a handler of the service's.
//
//   POST /api/games?name=NAME        a recording; Authorization: Bearer TOKEN
//   GET  /api/scores[?seed=N|?day=YYYY-MM-DD][&page=K|&after=KEY]
//   GET  /api/players/NAME[?page=K|?after=KEY]  a player's games
//   GET  /api/games/ID, /api/games/ID/recording
//   GET  /api/daily[?day=YYYY-MM-DD]
//   GET  /scores[?seed=N|?day=...][&page=K|&after=KEY]  the same tables as a page
//   GET  /players/NAME[?...]         a player's games as a page
//   GET  /games/ID                   the page's index.html, which plays it
//   GET  /api/live                   the games being played (live_games.h)
//   POST /api/live?name=NAME         a game's first lines, as it is played
//   POST /api/live/ID?from=K         its next lines
//   GET  /api/live/ID                its lines as they come (Server-Sent Events)
//   GET  /live/ID                    the page, which watches one
//   GET  /healthz                    ready or not, and why (the operator's)
//   GET  /metrics                    the counters, in Prometheus's text format
//   GET  /FILE                       the page's files (--site)
// A request that fits no row's path is refused 405 with the methods of the
// first path it fits (every path fits the last row's).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "protocol/limits.h"
#include "server/http_types.h"

namespace server {

class Service;

// How a request is served once its route is known.
enum class Way {
    Answer,      // the service's handler answers it, on the work pool
    Upload,      // its recording replayed in a child, then stored
    LiveStart,   // a game shared as it is played: its first lines
    LiveAppend,  // its next lines (and its end, which is replayed)
    LiveStream,  // its lines as they come, on a connection held open
};

// What lets a request in, or not, before its body is read (a refused one's
// body is never read).
enum class Admission {
    Any,
    Upload,     // a named player, within its address's uploads a minute, and a place among the replays
    LiveStart,  // a named player, within its address's starts a minute
};

// What a path's pattern took from it: {game} a game's number, {live} a
// live game's id (16 lowercase hex digits), * the rest of the path.
struct RouteMatch {
    std::int64_t game = 0;
    std::string live;
    std::string rest;
};

struct Route {
    std::string_view methods;  // "GET HEAD", "POST": HEAD is answered as GET without the body
    std::string_view pattern;  // "/api/games/{game}", "/api/live/*", "*" (any path)
    protocol::Limit body;
    // The 413's words for a body past `body`: "{}" is its size in words.
    std::string_view tooLarge;
    Admission admission;
    Way way;
    Response (Service::*handler)(const Request&, const RouteMatch&);  // Way::Answer
    // The 405's words for a method no row of this path takes.
    std::string_view otherMethods;
};

std::span<const Route> routes();

// The row a request takes, or, when no row of the first path it fits takes
// its method, the refusal (405 with Allow).
struct Routed {
    const Route* route = nullptr;
    RouteMatch match;
    Response refusal;  // without a route
};
Routed routeOf(std::string_view method, std::string_view path);

// The body a routed request may have, and the words of the 413 past it.
protocol::Limit bodyLimitOf(const Routed& routed);
std::string tooLargeWords(const Routed& routed);

}  // namespace server
