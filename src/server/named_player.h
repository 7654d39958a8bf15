// Who sends a game (an upload, or a game shared as it is played): the name
// in the request's query and the token in its Authorization header, both
// checked, the token kept only as its SHA-256.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "server/http_types.h"
#include "server/rate_limit.h"

namespace server {

struct NamedPlayer {
    std::string name;
    std::string tokenHash;
    std::string address;  // the request's, as the rate limits count it
    // The hash of the token it sent before tokens were per server, when it
    // sent one: its names are moved to this token's before its game is kept.
    std::string formerTokenHash;
};

// The player, or the answer that refuses the request (400).
std::variant<NamedPlayer, Response> namedPlayer(const Request& request);

// The same, let in only within `rate` for the request's address: past it,
// 429 with Retry-After, saying `tooMany`. Uploads and live games' starts
// are admitted so before their bodies are read.
// With `budget`, only while its address and its token have replay ticks
// left: past them, 429 with Retry-After too.
std::variant<NamedPlayer, Response> admitPlayer(const Request& request, RateLimit& rate, std::string_view tooMany,
                                                ReplayBudget* budget = nullptr);

}  // namespace server
