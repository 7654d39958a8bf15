// The address of a game being played on a server, as its page has it:
// http://HOST:PORT/live/ID (or https://, and perhaps under a path the
// server lies behind, http://HOST/PREFIX/live/ID). ID is the server's:
// 16 lowercase hex digits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace online_client {

struct LiveGameAddress {
    std::string server;  // the server's own address, without a trailing "/": its API is under server + "/api/"
    std::string game;    // the ID
};

struct LiveAddressRead {
    LiveGameAddress address;
    std::string error;  // one line; empty when `address` is one
};

LiveAddressRead liveGameAddress(const std::string& url);

// 16 lowercase hex digits, as a server names a live game.
bool isLiveGameId(std::string_view text);

// A bound of a live game for a message: "8 MiB", or "4096 bytes".
std::string boundText(std::size_t bytes);

}  // namespace online_client
