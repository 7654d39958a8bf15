// tenlanes-server's options: each one's default and the values it takes,
// once. The options' reader, --help and the settings take them from here;
// the manual page and the README are checked against them by
// tests/server/server_docs_test.cpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace protocol {

inline constexpr std::string_view kDefaultHost = "127.0.0.1";
inline constexpr std::uint16_t kDefaultPort = 8080;

// A whole-number option: --NAME N, from `least` to `most`.
struct CountOption {
    std::string_view name;
    int byDefault;
    int least;
    int most;
    std::string_view rangeWords = {};  // after "--NAME takes 1 to N" when N is too few
};

inline constexpr CountOption kTimeoutOption{"timeout", 30, 1, 3600, " seconds"};
inline constexpr CountOption kUploadsOption{"uploads-per-minute", 20, 0, 100000};  // 0: no limit
inline constexpr CountOption kVerifiersOption{"verifiers", 0, 0, 256};  // 0: one per processor
inline constexpr CountOption kLiveGamesOption{"live-games", 100, 1, 100000};
inline constexpr CountOption kSpectatorsOption{"spectators", 10000, 1, 1000000};
inline constexpr CountOption kLivePostsOption{"live-posts-per-minute", 1200, 0, 1000000};  // 0: no limit
inline constexpr CountOption kAbandonOption{"abandon-after", 1800, 1, 86400};  // in seconds
// Replay ticks an address, and a token, may spend a minute (a bucket that
// holds a minute's worth): four of the longest games a replay takes.
inline constexpr CountOption kReplayTicksOption{"replay-ticks-per-minute", 20000000, 0, 2000000000};  // 0: no limit
// Live games playing at once of one token, and started from one address.
inline constexpr CountOption kLivePerPlayerOption{"live-games-per-player", 2, 1, 100000};
// Spectators' streams open at once from one address.
inline constexpr CountOption kSpectatorsPerAddressOption{"spectators-per-address", 20, 1, 1000000};
// The lines the relay holds in memory for the spectators, all games together.
inline constexpr CountOption kRelayMemoryOption{"relay-memory", 256, 1, 65536, " MiB"};  // in MiB

// The KiB of recordings, as the server keeps them, stored a day (UTC) for
// one player's token and for one address; 0: no limit.
inline constexpr CountOption kPlayerKibOption{"kib-a-day-per-player", 2048, 0, 1000000};
inline constexpr CountOption kAddressKibOption{"kib-a-day-per-address", 8192, 0, 1000000};

// Every one, for the checks of the documents.
inline constexpr CountOption kCountOptions[] = {
    kTimeoutOption,     kUploadsOption,       kVerifiersOption,           kLiveGamesOption,  kSpectatorsOption,
    kLivePostsOption,   kAbandonOption,       kReplayTicksOption,         kLivePerPlayerOption,
    kSpectatorsPerAddressOption, kRelayMemoryOption, kPlayerKibOption, kAddressKibOption};

// What is not an option: an ended live game's lines are kept this long.
inline constexpr int kKeepEndedLiveSeconds = 86400;

}  // namespace protocol
