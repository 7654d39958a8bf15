// The command line of tenlanes-server:
//   tenlanes-server [--listen ADDR:PORT] [--site DIR] [--database FILE|postgresql://...]
//                   [--timeout SECONDS] [--uploads-per-minute N] [--verifiers N]
//                   [--trust-forwarded] [--live-games N] [--spectators N]
//                   [--live-posts-per-minute N] [--abandon-after SECONDS]
//   tenlanes-server --help | --version
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Options {
    std::string listenHost = "127.0.0.1";
    std::uint16_t listenPort = 8080;
    std::optional<std::string> site;      // the page's files; none: no page
    std::optional<std::string> database;  // a file, or a postgresql:// address; none: the default file
    int timeoutSeconds = 30;              // to read a request, or to write an answer
    int uploadsPerMinute = 20;            // from one address
    int verifiers = 0;                    // replays at once; 0: one per processor
    bool trustForwarded = false;          // the address is the proxy's last X-Forwarded-For entry
    int liveGames = 100;                  // live games at once
    int spectators = 10000;               // their spectators at once
    int livePostsPerMinute = 1200;        // live games' POSTs from one address
    int abandonSeconds = 1800;            // a live game not heard from for this long is abandoned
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
