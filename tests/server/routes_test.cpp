// The route table: which row each request takes (its way, its handler, what
// it took from the path), the refusals of a method no row of its path takes,
// and each row's body limit and its 413's words.
#include <gtest/gtest.h>

#include <string>

#include "server/routes.h"
#include "server/service.h"

namespace {

using server::Route;
using server::Routed;
using server::RouteMatch;
using server::Service;
using server::Way;

using Handler = server::Response (Service::*)(const server::Request&, const RouteMatch&);

// What a request is expected to take from the table. A game of 0 means that no number is expected,
// and match.game is then not looked at.
struct Taken {
    const char* method;
    const char* path;
    Way way;
    Handler handler;  // Way::Answer
    std::int64_t game;
    const char* live;
    const char* rest;
};

TEST(Routes, EachRequestTakesItsRow) {
    // A game's number runs from 1 to 9007199254740991, which is 2^53 - 1: 0 and the number after
    // the last are no game's and fall through to the files. A /live/ page wants its id in the
    // exact form, so capitals or one digit fewer fall through as well, while /api/live/ takes
    // whatever follows the prefix.
    const Taken cases[] = {
        {"POST", "/api/games", Way::Upload, nullptr, 0, "", ""},
        {"GET", "/api/live", Way::Answer, &Service::liveList, 0, "", ""},
        {"POST", "/api/live", Way::LiveStart, nullptr, 0, "", ""},
        {"GET", "/api/live/0123456789abcdef", Way::LiveStream, nullptr, 0, "", "0123456789abcdef"},
        // Anything after the prefix is a game's id to the relay, which has none such.
        {"GET", "/api/live/", Way::LiveStream, nullptr, 0, "", ""},
        {"GET", "/api/live/x/y", Way::LiveStream, nullptr, 0, "", "x/y"},
        {"POST", "/api/live/0123456789abcdef", Way::LiveAppend, nullptr, 0, "", "0123456789abcdef"},
        {"GET", "/api/scores", Way::Answer, &Service::scoresJson, 0, "", ""},
        {"HEAD", "/api/scores", Way::Answer, &Service::scoresJson, 0, "", ""},
        {"GET", "/scores", Way::Answer, &Service::scoresPage, 0, "", ""},
        {"GET", "/api/daily", Way::Answer, &Service::daily, 0, "", ""},
        {"GET", "/api/games/7", Way::Answer, &Service::game, 7, "", ""},
        {"GET", "/api/games/9007199254740991", Way::Answer, &Service::game, 9007199254740991, "", ""},
        {"GET", "/api/games/7/recording", Way::Answer, &Service::recording, 7, "", ""},
        {"GET", "/api/games/7/story", Way::Answer, &Service::story, 7, "", ""},
        {"GET", "/api/games/7/other", Way::Answer, &Service::noSuchAddress, 7, "", "other"},
        {"GET", "/api/games/7/", Way::Answer, &Service::noSuchAddress, 7, "", ""},
        {"GET", "/games/7", Way::Answer, &Service::gamePage, 7, "", ""},
        {"GET", "/live/0123456789abcdef", Way::Answer, &Service::livePage, 0, "0123456789abcdef", ""},
        {"GET", "/api/players/ann", Way::Answer, &Service::playerJson, 0, "", "ann"},
        {"HEAD", "/api/players/J%C3%BCrgen", Way::Answer, &Service::playerJson, 0, "", "J%C3%BCrgen"},
        {"GET", "/players/ann", Way::Answer, &Service::playerPage, 0, "", "ann"},
        // Not a game's number, nor a live game's id: the page's files.
        {"GET", "/api/games/0", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "/api/games/9007199254740992", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "/api/games/", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "/games/tenlanes-page.js", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "/games/7/x", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "/live/0123456789ABCDEF", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "/live/0123456789abcde", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "/", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "/healthz", Way::Answer, &Service::healthz, 0, "", ""},
        {"HEAD", "/metrics", Way::Answer, &Service::metrics, 0, "", ""},
        {"GET", "/metrics/x", Way::Answer, &Service::siteFile, 0, "", ""},
        {"HEAD", "/tenlanes-page.js", Way::Answer, &Service::siteFile, 0, "", ""},
        {"GET", "http://example.org/", Way::Answer, &Service::siteFile, 0, "", ""},
    };
    for (const Taken& c : cases) {
        const std::string what = std::string(c.method) + " " + c.path;
        const Routed routed = server::routeOf(c.method, c.path);
        // Asserted, since the next lines read through the pointer.
        ASSERT_NE(routed.route, nullptr) << what;
        EXPECT_EQ(routed.route->way, c.way) << what;
        // The null handlers are compared too: an upload or a live row must not have one.
        EXPECT_TRUE(routed.route->handler == c.handler) << what;
        if (c.game) {
            EXPECT_EQ(routed.match.game, c.game) << what;
        }
        // Compared in every case, so the empty strings say something as well: only the /live/ page
        // hands on an id here, and the /api/live/ rows leave theirs in rest.
        EXPECT_EQ(routed.match.live, c.live) << what;
        // The rest is compared only where the request is streamed or where its address has an
        // unknown ending. For the other rows the table's value is not held against the match.
        if (c.way == Way::LiveStream || c.handler == &Service::noSuchAddress) {
            EXPECT_EQ(routed.match.rest, c.rest) << what;
        }
    }
}

// The path is matched apart from the method: when rows fit the path but none takes the method, the
// answer is a 405 that gathers the methods of those rows, as GET and POST for /api/live, which are
// two rows of the table.
TEST(Routes, AMethodNoRowOfThePathTakesIsRefusedWithTheMethodsItTakes) {
    struct Refused {
        const char* method;
        const char* path;
        const char* allow;
        const char* words;
    };
    // HEAD does not come along with GET: /api/live takes GET and refuses HEAD. A path that no
    // other row knows, even the "*" of OPTIONS, gets the refusal of the last row, so /nothing
    // answers 405 to a POST and not 404.
    const Refused cases[] = {
        {"GET", "/api/games", "POST", "POST a recording to /api/games"},
        {"HEAD", "/api/games", "POST", "POST a recording to /api/games"},
        {"PUT", "/api/games", "POST", "POST a recording to /api/games"},
        {"HEAD", "/api/live", "GET, POST", "GET the games being played, or POST a game's start"},
        {"DELETE", "/api/live", "GET, POST", "GET the games being played, or POST a game's start"},
        {"DELETE", "/api/live/0123456789abcdef", "GET, POST", "GET a live game's lines, or POST its next ones"},
        {"HEAD", "/api/live/x", "GET, POST", "GET a live game's lines, or POST its next ones"},
        {"DELETE", "/api/scores", "GET, HEAD", "only GET and HEAD here"},
        {"POST", "/api/games/7", "GET, HEAD", "only GET and HEAD here"},
        {"POST", "/games/7", "GET, HEAD", "only GET and HEAD here"},
        {"POST", "/nothing", "GET, HEAD", "only GET and HEAD here"},
        {"OPTIONS", "*", "GET, HEAD", "only GET and HEAD here"},
    };
    for (const Refused& c : cases) {
        const std::string what = std::string(c.method) + " " + c.path;
        const Routed routed = server::routeOf(c.method, c.path);
        ASSERT_EQ(routed.route, nullptr) << what;
        EXPECT_EQ(routed.refusal.status, 405) << what;
        // The whole body is compared, with the newline at its end, so a change in the words or in
        // the order of the fields shows here.
        EXPECT_EQ(routed.refusal.body, "{\"status\":405,\"error\":\"" + std::string(c.words) + "\"}\n") << what;
        // The number of headers is asserted before the second is read by its index. Allow must
        // stay second, as its place is checked and not only its presence.
        ASSERT_EQ(routed.refusal.headers.size(), 2u) << what;
        EXPECT_EQ(routed.refusal.headers[1].first, "Allow") << what;
        EXPECT_EQ(routed.refusal.headers[1].second, c.allow) << what;
    }
}

TEST(Routes, EachRowsBodyIsBoundedAndItsRefusalSaysByWhat) {
    struct Bound {
        const char* method;
        const char* path;
        std::size_t bytes;
        const char* words;
    };
    // The limits in bytes are 8388608 for a recording, 1048576 for a live game's lines and 16384
    // for the others. The limit goes with the row and not with the path: the same live address
    // allows 1 MiB to a POST and 16 KiB to a GET.
    const Bound cases[] = {
        {"POST", "/api/games", 8u << 20, "the recording is larger than 8 MiB"},
        {"POST", "/api/live", 1u << 20, "a live game's POST holds at most 1 MiB of lines"},
        {"POST", "/api/live/0123456789abcdef", 1u << 20, "a live game's POST holds at most 1 MiB of lines"},
        {"GET", "/api/scores", 16u << 10, "the request's body is too large"},
        {"GET", "/api/live/0123456789abcdef", 16u << 10, "the request's body is too large"},
        {"DELETE", "/api/scores", 16u << 10, "the request's body is too large"},
    };
    for (const Bound& c : cases) {
        const std::string what = std::string(c.method) + " " + c.path;
        // The DELETE is refused and has no row, so both functions must also take a result whose
        // route is null, and they give it the small limit.
        const Routed routed = server::routeOf(c.method, c.path);
        EXPECT_EQ(server::bodyLimitOf(routed).bytes, c.bytes) << what;
        EXPECT_EQ(server::tooLargeWords(routed), c.words) << what;
    }
}

TEST(Routes, EveryRowIsWhole) {
    for (const Route& route : server::routes()) {
        const std::string what = std::string(route.methods) + " " + std::string(route.pattern);
        // This holds in both directions: a row that answers has a handler to call, and a row of
        // any other way has none that would go unused.
        EXPECT_EQ(route.way == Way::Answer, route.handler != nullptr) << what;
        EXPECT_FALSE(route.otherMethods.empty()) << what;
        // An admission other than Any belongs to the uploads and the starts of live games and to
        // no other row. A new row with such an admission, or a new way that needs one, has to be
        // added to this condition.
        EXPECT_EQ(route.admission != server::Admission::Any, route.way == Way::Upload || route.way == Way::LiveStart)
            << what;
    }
    // The last row takes every path, so that every request has a row or a refusal.
    EXPECT_EQ(server::routes().back().pattern, "*");
}

}  // namespace
