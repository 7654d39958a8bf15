// Who sends a game (an upload, or a game shared as it is played): the name
// in the request's query and the token in its Authorization header, both
// checked, the token kept only as its SHA-256.
#pragma once

#include <string>
#include <variant>

#include "server/http_types.h"

namespace server {

struct NamedPlayer {
    std::string name;
    std::string tokenHash;
};

// The player, or the answer that refuses the request (400).
std::variant<NamedPlayer, Response> namedPlayer(const Request& request);

}  // namespace server
