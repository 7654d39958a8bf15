/*
 * Finds the table row that serves a request, or builds the 405 that refuses it. routeOf() walks
 * kRoutes in order: the first pattern that fits the path settles which rows may serve it, and the
 * method then picks among the rows with that same pattern. The order of the rows therefore
 * matters, with narrower patterns standing above the wider ones that would also fit. The body
 * limit and the 413's words are read from the outcome, with defaults for a request that got no
 * row.
 */
#include "server/routes.h"

#include "cli/whole_number.h"
#include "protocol/hex.h"
#include "server/service.h"

namespace server {
namespace {

using protocol::kMaxGame;
using protocol::kMaxLivePost;
using protocol::kMaxOtherBody;

// Has no "{}", so tooLargeWords() gives it back unchanged.
constexpr std::string_view kNoBody = "the request's body is too large";
constexpr std::string_view kGetOnly = "only GET and HEAD here";

// clang-format off
const Route kRoutes[] = {
    // methods    pattern                       body           413's words                                       admission             way               handler                    405's words
    {"POST",     "/api/games",                  kMaxGame,      "the recording is larger than {}",               Admission::Upload,    Way::Upload,      nullptr,                   "POST a recording to /api/games"},
    {"GET",      "/api/live",                   kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::liveList,        "GET the games being played, or POST a game's start"},
    {"POST",     "/api/live",                   kMaxLivePost,  "a live game's POST holds at most {} of lines",  Admission::LiveStart, Way::LiveStart,   nullptr,                   "GET the games being played, or POST a game's start"},
    {"GET",      "/api/live/*",                 kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::LiveStream,  nullptr,                   "GET a live game's lines, or POST its next ones"},
    {"POST",     "/api/live/*",                 kMaxLivePost,  "a live game's POST holds at most {} of lines",  Admission::Any,       Way::LiveAppend,  nullptr,                   "GET a live game's lines, or POST its next ones"},
    {"GET HEAD", "/api/scores",                 kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::scoresJson,      kGetOnly},
    {"GET HEAD", "/scores",                     kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::scoresPage,      kGetOnly},
    {"GET HEAD", "/api/daily",                  kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::daily,           kGetOnly},
    {"GET HEAD", "/api/games/{game}",           kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::game,            kGetOnly},
    {"GET HEAD", "/api/games/{game}/recording", kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::recording,       kGetOnly},
    {"GET HEAD", "/api/games/{game}/story",     kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::story,           kGetOnly},
    {"GET HEAD", "/api/games/{game}/*",         kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::noSuchAddress,   kGetOnly},
    {"GET HEAD", "/games/{game}",               kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::gamePage,        kGetOnly},
    {"GET HEAD", "/live/{live}",                kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::livePage,        kGetOnly},
    {"GET HEAD", "/api/players/*",              kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::playerJson,      kGetOnly},
    {"GET HEAD", "/players/*",                  kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::playerPage,      kGetOnly},
    {"GET HEAD", "/healthz",                    kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::healthz,         kGetOnly},
    {"GET HEAD", "/metrics",                    kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::metrics,         kGetOnly},
    {"GET HEAD", "*",                           kMaxOtherBody, kNoBody,                                         Admission::Any,       Way::Answer,      &Service::siteFile,        kGetOnly},
};
// clang-format on

// Whether `path` fits `pattern`, and what its fields took from it.
bool fits(std::string_view pattern, std::string_view path, RouteMatch& match) {
    // Each turn takes one slash or one whole part off the front of both texts. "/api/games/{game}"
    // against "/api/games/12" takes "/", "api", "/", "games", "/" and then 12 as the game, and
    // fits because both end together.
    for (;;) {
        if (pattern == "*") {
            match.rest = std::string(path);
            return true;
        }
        if (pattern.empty() || path.empty()) return pattern.empty() && path.empty();
        if (pattern.front() == '/') {
            if (path.front() != '/') return false;
            pattern.remove_prefix(1);
            path.remove_prefix(1);
            continue;
        }
        const std::string_view field = pattern.substr(0, pattern.find('/'));
        const std::string_view part = path.substr(0, path.find('/'));
        if (field == "{game}") {
            const auto id = cli::parseWholeNumber(part, protocol::kMaxJsonInteger);
            // Zero is refused here, so a match's game of 0 means that the pattern had no {game}.
            if (!id || *id == 0) return false;
            match.game = static_cast<std::int64_t>(*id);
        } else if (field == "{live}") {
            // A part that is not a live id makes the row not fit, rather than an error, so the
            // path goes on to later rows and in the end to the "*" row.
            if (!protocol::isHexText(part, protocol::kLiveIdDigits)) return false;
            match.live = std::string(part);
        } else if (field != part) {
            return false;
        }
        pattern.remove_prefix(field.size());
        path.remove_prefix(part.size());
    }
}

// Compares whole words, so "GET HEAD" takes "HEAD" but not "HE". The comparison minds case.
bool takes(std::string_view methods, std::string_view method) {
    while (!methods.empty()) {
        const auto space = methods.find(' ');
        if (methods.substr(0, space) == method) return true;
        methods = space == std::string_view::npos ? std::string_view() : methods.substr(space + 1);
    }
    return false;
}

}  // namespace

std::span<const Route> routes() { return kRoutes; }

Routed routeOf(std::string_view method, std::string_view path) {
    Routed routed;
    const Route* first = nullptr;
    for (const Route& route : kRoutes) {
        // Once a path has fitted a pattern, other patterns are passed over even if they fit too. A
        // POST to /api/games/5 is thus refused by the {game} row and never reaches the "*" row.
        if (first && route.pattern != first->pattern) continue;
        // Fresh for each row, since fits() may fill a field before it fails: "/api/games/7/story"
        // sets game to 7 on the "/api/games/{game}" row and then does not fit it.
        RouteMatch match;
        if (!fits(route.pattern, path, match)) continue;
        if (!first) first = &route;
        if (takes(route.methods, method)) {
            routed.route = &route;
            routed.match = std::move(match);
            return routed;
        }
    }
    // The last row fits every path.
    std::string allow;
    // Gathers the methods from all rows with the fitted pattern, not just the first. For /api/live
    // the two rows give "GET, POST", and a "GET HEAD" row gives "GET, HEAD".
    for (const Route& route : kRoutes) {
        if (route.pattern != first->pattern) continue;
        for (std::string_view methods = route.methods; !methods.empty();) {
            const auto space = methods.find(' ');
            if (!allow.empty()) allow += ", ";
            allow += methods.substr(0, space);
            methods = space == std::string_view::npos ? std::string_view() : methods.substr(space + 1);
        }
    }
    // The words come from the first row of the pattern, so rows that share a pattern should carry
    // the same ones. route stays null, which is how callers tell a refusal.
    routed.refusal = errorResponse(405, first->otherMethods);
    routed.refusal.headers.emplace_back("Allow", std::move(allow));
    return routed;
}

// A refused request still gets a limit, that of the ordinary small bodies, so callers need not
// test for a route first.
protocol::Limit bodyLimitOf(const Routed& routed) { return routed.route ? routed.route->body : kMaxOtherBody; }

std::string tooLargeWords(const Routed& routed) {
    std::string words(routed.route ? routed.route->tooLarge : kNoBody);
    // Puts the limit's own words in place of the "{}", so that the message follows the row's limit
    // when that is changed.
    if (const auto at = words.find("{}"); at != std::string::npos) words.replace(at, 2, bodyLimitOf(routed).words);
    return words;
}

}  // namespace server
