/*
 * Settles which server to use and under which name, from the command line and the player's
 * settings file. Each value is chosen by itself, the command line first, so the two may come from
 * different places. The checks run in order and the first to fail returns its message; server and
 * name are filled in only after both have passed.
 */
#include "app/server_settings.h"

#include <optional>

#include "app/config_file.h"
#include "app/http_post.h"
#include "app/server_answer.h"
#include "cli/message_text.h"

namespace app {

ServerSettings serverSettings(const Options& options, const std::string& option) {
    ServerSettings result;
    PlayerConfig settings;
    const std::optional<std::string> settingsPath = configPath();
    if (settingsPath) {
        // The file is read even when both options are given, so an error in it still ends the
        // call.
        ConfigRead read = readConfig(*settingsPath);
        if (!read.error.empty()) {
            result.error = read.error;
            return result;
        }
        settings = read.config;
    }
    const std::string where = settingsPath ? cli::quoteForMessage(*settingsPath) : "the settings file";
    const std::optional<std::string> server = options.server ? options.server : settings.server;
    const std::optional<std::string> name = options.playerName ? options.playerName : settings.name;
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
    result.server = address.base;
    result.name = *name;
    return result;
}

}  // namespace app
