/*
 * Turns a request's query and headers into a checked player or into the answer that refuses it.
 * namedPlayer stops at the first problem it meets; admitPlayer calls it first and then asks the
 * limits, so a malformed request gets its 400 without reaching them.
 */
#include "server/named_player.h"

#include "server/player_name.h"
#include "server/sha256.h"
#include "server/text.h"

namespace server {

std::variant<NamedPlayer, Response> namedPlayer(const Request& request) {
    const auto params = parseQuery(splitTarget(request.target).second);
    if (!params) return errorResponse(400, "the query cannot be decoded");
    const auto name = params->find("name");
    if (name == params->end()) return errorResponse(400, "no name: add ?name=NAME");
    if (const CheckedName checked = checkName(name->second); !checked.problem.empty())
        return errorResponse(400, checked.problem);
    const auto token = bearerToken(request.authorization);
    if (!token) return errorResponse(400, "no player token: send Authorization: Bearer and 32 lowercase hex digits");
    NamedPlayer player{name->second, sha256Hex(*token), request.address, {}};
    if (!request.formerToken.empty()) {
        // The header holds the bare token, so the scheme is put in front to pass it through the
        // same check as the main one.
        const auto former = bearerToken("Bearer " + request.formerToken);
        if (!former) return errorResponse(400, "the former token (X-Former-Token) is not 32 lowercase hex digits");
        // The same token sent twice leaves the hash empty, as if no former token was sent.
        if (*former != *token) player.formerTokenHash = sha256Hex(*former);
    }
    return player;
}

std::variant<NamedPlayer, Response> admitPlayer(const Request& request, RateLimit& rate, std::string_view tooMany,
                                                ReplayBudget* budget) {
    auto player = namedPlayer(request);
    if (std::holds_alternative<Response>(player)) return player;
    // Whichever limit refuses sets this for Retry-After. The budget is asked first, so a request
    // it turns away never reaches rate.
    int retryAfter = 0;
    if (budget && !budget->allow(request.address, std::get<NamedPlayer>(player).tokenHash, retryAfter))
        return retryLater(429, "your address or your token has had its share of the server's replays for now",
                          retryAfter);
    if (!rate.allow(request.address, retryAfter)) return retryLater(429, tooMany, retryAfter);
    return player;
}

}  // namespace server
