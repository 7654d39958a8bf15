// The command line of tenlanes-server:
//   tenlanes-server [--listen ADDR:PORT] [--site DIR] [--database FILE|postgresql://...]
//                   [--timeout SECONDS] [--uploads-per-minute N] [--verifiers N]
//                   [--trust-forwarded-from ADDRESS[,ADDRESS...]] [--live-games N] [--spectators N]
//                   [--live-posts-per-minute N] [--abandon-after SECONDS]
//                   [--replay-ticks-per-minute N] [--live-games-per-player N]
//                   [--spectators-per-address N] [--relay-memory MIB]
//                   [--kib-a-day-per-player N] [--kib-a-day-per-address N]
//   tenlanes-server --help | --version
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/server_defaults.h"
#include "server/forwarded.h"

namespace server {

struct Options {
    std::string listenHost{protocol::kDefaultHost};
    std::uint16_t listenPort = protocol::kDefaultPort;
    std::optional<std::string> site;      // the page's files; none: no page
    std::optional<std::string> database;  // a file, or a postgresql:// address; none: the default file
    int timeoutSeconds = protocol::kTimeoutOption.byDefault;  // to read a request, or to write an answer
    int uploadsPerMinute = protocol::kUploadsOption.byDefault;  // from one address
    int verifiers = protocol::kVerifiersOption.byDefault;  // replays at once; 0: one per processor
    // The proxies whose X-Forwarded-For is believed (forwarded.h); none: nobody's.
    std::vector<AddressRange> trustedProxies;
    int liveGames = protocol::kLiveGamesOption.byDefault;  // live games at once
    int spectators = protocol::kSpectatorsOption.byDefault;  // their spectators at once
    int livePostsPerMinute = protocol::kLivePostsOption.byDefault;  // live games' POSTs from one address
    int abandonSeconds = protocol::kAbandonOption.byDefault;  // a live game not heard from for this long is abandoned
    int replayTicksPerMinute = protocol::kReplayTicksOption.byDefault;  // of one address, and of one token
    int liveGamesPerPlayer = protocol::kLivePerPlayerOption.byDefault;  // of one token, and from one address
    int spectatorsPerAddress = protocol::kSpectatorsPerAddressOption.byDefault;
    int relayMemoryMiB = protocol::kRelayMemoryOption.byDefault;  // the relay's lines, all games together
    int playerKibADay = protocol::kPlayerKibOption.byDefault;  // recordings stored for one token; 0: no limit
    int addressKibADay = protocol::kAddressKibOption.byDefault;  // and for one address
    bool help = false;
    bool version = false;
};

struct OptionsResult {
    Options options;
    std::string error;  // empty when the arguments are good
};

OptionsResult parseOptions(const std::vector<std::string>& args);

std::string usageText();

}  // namespace server
