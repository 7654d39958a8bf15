// Sending a recording to a server over HTTP or HTTPS with libcurl, which
// handles certificates, proxies (http_proxy, https_proxy, no_proxy) and
// redirects no further than it is allowed: none are followed.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace online_client {

class CurlTransfer;

// The addresses of a server's calls, from the address a player gives
// (http:// or https://, a host, and perhaps a path the server lies under).
struct ServerAddress {
    std::string base;   // without a trailing "/"
    // "scheme://host[:port]", lowercase, the port only when it is not the
    // scheme's own: what the server's token is derived from.
    std::string origin;
    std::string host;             // as in the address, lowercase, without [] around IPv6
    bool plainHttp = false;       // http://, not https://
    bool loopback = false;        // localhost, 127.0.0.0/8 or ::1: this machine
    std::string error;  // one line; empty when the address can be used
};

ServerAddress serverAddress(const std::string& given);

struct HttpReply {
    bool answered = false;  // false: no answer (`error` says why)
    long status = 0;
    std::string body;       // at most a bounded size
    std::optional<long> retryAfter;
    std::string error;
};

// POSTs `body` as text/plain to `url` with "Authorization: Bearer `token`",
// waiting at most 10 seconds to connect and 120 for the whole exchange.
// `formerToken`, when given, goes beside it as "X-Former-Token" (see
// player_files/player_token.h).
HttpReply postText(const std::string& url, const std::string& token, const std::string& body,
                   const std::optional<std::string>& formerToken = std::nullopt);

// POSTs `body` to `url` through `transfer`, with the headers it has, its
// connection kept for the next: at most `connectSeconds` to connect and
// `exchangeSeconds` for the whole, given up when `giveUp` says so (see
// CurlTransfer::perform). The answer is kept up to 64 KiB.
HttpReply postThrough(CurlTransfer& transfer, const std::string& url, const std::string& body, long connectSeconds,
                      long exchangeSeconds, const std::function<bool()>& giveUp);

// `text` percent-encoded for a query's value.
std::string percentEncoded(const std::string& text);

}  // namespace online_client
