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
    std::string name;
    std::string error;   // one line; empty when both can be used
};

// `option` ("--submit", "--share") is the one the refusal names when the
// server or the name is missing.
ServerSettings serverSettings(const ServerChoice& given, const std::string& option);

}  // namespace online_client
