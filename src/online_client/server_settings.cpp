/*
 * Settles which server a game goes to and under what name, then finds the tokens to send there.
 * serverSettings merges the command line with the settings file and checks the outcome;
 * serverTokens needs the origin it yields, so it comes second, and only when the first left no
 * error. Both report failure through an error text in their result.
 */
#include "online_client/server_settings.h"

#include <algorithm>
#include <optional>

#include "cli/message_text.h"
#include "online_client/http_post.h"
#include "online_client/server_answer.h"
#include "player_files/config_file.h"
#include "player_files/player_token.h"

namespace online_client {

ServerSettings serverSettings(const ServerChoice& given, const std::string& option) {
    ServerSettings result;
    player_files::PlayerConfig settings;
    const std::optional<std::string> settingsPath = player_files::configPath();
    if (settingsPath) {
        player_files::ConfigRead read = player_files::readConfig(*settingsPath);
        // A settings file that reads with an error ends this even when the command line gave both
        // values.
        if (!read.error.empty()) {
            result.error = read.error;
            return result;
        }
        settings = read.config;
    }
    const std::string where = settingsPath ? cli::quoteForMessage(*settingsPath) : "the settings file";
    // The two fall back separately, so a server from the command line can go with a name from the
    // file.
    const std::optional<std::string> server = given.server ? given.server : settings.server;
    const std::optional<std::string> name = given.name ? given.name : settings.name;
    if (!server) {
        result.error = option + ": no server: give --server URL, or a line server = URL in " + where;
        return result;
    }
    if (!name) {
        result.error = option + ": no name: give --name NAME, or a line name = NAME in " + where;
        return result;
    }
    const ServerAddress address = serverAddress(*server);
    if (!address.error.empty()) {
        result.error = "--server: " + address.error;
        return result;
    }
    if (std::string why = nameProblem(*name); !why.empty()) {
        result.error = "--name: " + why + ": " + cli::quoteForMessage(*name);
        return result;
    }
    if (address.plainHttp && !address.loopback &&
        std::find(settings.plainHttp.begin(), settings.plainHttp.end(), address.host) == settings.plainHttp.end()) {
        result.error = "--server: " + cli::quoteForMessage(*server) +
                       " is plain http:// to another machine: the player token would cross the network in the clear; "
                       "use https://, or say so with a line plain-http = " + address.host + " in " + where;
        return result;
    }
    // These are filled only after the last check, so a refusal leaves them empty.
    result.server = address.base;
    result.origin = address.origin;
    result.name = *name;
    return result;
}

ServerTokens serverTokens(const ServerSettings& settings, const std::string& stateFolder) {
    ServerTokens tokens;
    // On failure the reason goes straight into tokens.error, and both tokens stay unset.
    const std::optional<std::string> secret = player_files::playerSecret(stateFolder, tokens.error);
    if (!secret) return tokens;
    // The origin goes in rather than the full address, so a path the server lies under has no part
    // in its token.
    tokens.token = player_files::serverToken(*secret, settings.origin);
    tokens.former = player_files::formerTokenFor(stateFolder, settings.origin);
    return tokens;
}

}  // namespace online_client
