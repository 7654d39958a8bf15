#include "server/named_player.h"

#include "server/sha256.h"
#include "server/text.h"

namespace server {

std::variant<NamedPlayer, Response> namedPlayer(const Request& request) {
    const auto params = parseQuery(splitTarget(request.target).second);
    if (!params) return errorResponse(400, "the query cannot be decoded");
    const auto name = params->find("name");
    if (name == params->end()) return errorResponse(400, "no name: add ?name=NAME");
    if (const std::string problem = nameProblem(name->second); !problem.empty()) return errorResponse(400, problem);
    const auto token = bearerToken(request.authorization);
    if (!token) return errorResponse(400, "no player token: send Authorization: Bearer and 32 lowercase hex digits");
    return NamedPlayer{name->second, sha256Hex(*token), request.address};
}

std::variant<NamedPlayer, Response> admitPlayer(const Request& request, RateLimit& rate, std::string_view tooMany) {
    auto player = namedPlayer(request);
    if (std::holds_alternative<Response>(player)) return player;
    int retryAfter = 0;
    if (!rate.allow(request.address, retryAfter)) return retryLater(429, tooMany, retryAfter);
    return player;
}

}  // namespace server
