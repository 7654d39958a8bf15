// The server a game goes to and the name it goes under, for --submit and
// --share: the command line's --server and --name, else the player's
// settings file (config_file.h), checked before anything is sent.
#pragma once

#include <optional>
#include <string>

namespace online_client {

// What the command line said: --server URL and --name NAME, when given.
struct ServerChoice {
    std::optional<std::string> server;
    std::optional<std::string> name;
};

struct ServerSettings {
    std::string server;  // as serverAddress() gives it: no trailing "/"
    std::string origin;  // what the server's token is derived from (serverAddress())
    std::string name;
    std::string error;   // one line; empty when both can be used
};

// `option` ("--submit", "--share") is the one the refusal names when the
// server or the name is missing. A server on plain http:// that is not this
// machine is refused unless the settings file has the player's say-so for
// its host (plain-http = HOST): its token would cross the network in the
// clear.
ServerSettings serverSettings(const ServerChoice& given, const std::string& option);

// The token for that server and, once for each server, the former token to
// send beside it (player_files/player_token.h); `error` says why there is
// none.
struct ServerTokens {
    std::string token;
    std::optional<std::string> former;
    std::string error;
};
ServerTokens serverTokens(const ServerSettings& settings, const std::string& stateFolder);

}  // namespace online_client
