// The command line of tenlanes-server:
//   tenlanes-server [--listen ADDR:PORT] [--site DIR] [--database FILE|postgresql://...]
//                   [--timeout SECONDS] [--uploads-per-minute N] [--verifiers N]
//                   [--trust-forwarded] [--live-games N] [--spectators N]
//                   [--live-posts-per-minute N] [--abandon-after SECONDS]
//                   [--kib-a-day-per-player N] [--kib-a-day-per-address N]
//   tenlanes-server --help | --version
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/server_defaults.h"

namespace server {

struct Options {
    std::string listenHost{protocol::kDefaultHost};
    std::uint16_t listenPort = protocol::kDefaultPort;
    std::optional<std::string> site;      // the page's files; none: no page
    std::optional<std::string> database;  // a file, or a postgresql:// address; none: the default file
    int timeoutSeconds = protocol::kTimeoutOption.byDefault;  // to read a request, or to write an answer
    int uploadsPerMinute = protocol::kUploadsOption.byDefault;  // from one address
    int verifiers = protocol::kVerifiersOption.byDefault;  // replays at once; 0: one per processor
    bool trustForwarded = false;          // the address is the proxy's last X-Forwarded-For entry
    int liveGames = protocol::kLiveGamesOption.byDefault;  // live games at once
    int spectators = protocol::kSpectatorsOption.byDefault;  // their spectators at once
    int livePostsPerMinute = protocol::kLivePostsOption.byDefault;  // live games' POSTs from one address
    int abandonSeconds = protocol::kAbandonOption.byDefault;  // a live game not heard from for this long is abandoned
    int playerKibADay = protocol::kPlayerKibOption.byDefault;  // recordings stored for one token; 0: no limit
    int addressKibADay = protocol::kAddressKibOption.byDefault;  // and for one address
    bool help = false;
    bool version = false;
    // The server's own replay child: a recording in, one verdict line out.
    bool verifyChild = false;
};

struct OptionsResult {
    Options options;
    std::string error;  // empty when the arguments are good
};

OptionsResult parseOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace server
