// The network side: HTTP/1.1 on Boost.Beast with Asio coroutines, so that an
// open connection costs a coroutine, not a thread. Requests are read within
// bounds (headers, body) and time-outs; the service's work (the store, the
// replays) runs on thread pools of its own, never on the network's threads.
// A live game's spectator holds its connection open as a stream of
// Server-Sent Events, fed by the relay (live_relay.h).
// Beast's headers are included by http_server.cpp alone: they take long to
// compile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/server_defaults.h"
#include "server/forwarded.h"

namespace server {

class Service;

struct ServerSettings {
    std::string host{protocol::kDefaultHost};
    std::uint16_t port = protocol::kDefaultPort;
    int timeoutSeconds = protocol::kTimeoutOption.byDefault;
    int verifiers = 1;       // replays at once
    int queuedReplays = 4;   // replays waiting beyond those; more: 503
    int workThreads = 4;     // the store's calls
    int networkThreads = 1;
    std::vector<AddressRange> trustedProxies;  // whose X-Forwarded-For is believed
    int spectators = protocol::kSpectatorsOption.byDefault;  // live games' spectators at once
    int spectatorsPerAddress = protocol::kSpectatorsPerAddressOption.byDefault;  // of those, from one address
    int relayMemoryMiB = protocol::kRelayMemoryOption.byDefault;  // the lines held for them, all games together
    // Live games held in memory for them at once: twice the games played.
    int watchedGames = 2 * protocol::kLiveGamesOption.byDefault;
};

// Serves until SIGINT or SIGTERM. The first line on standard output says
// where it listens. Returns the program's exit status.
int serve(Service& service, const ServerSettings& settings);

}  // namespace server
