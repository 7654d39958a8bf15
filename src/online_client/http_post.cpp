/*
 * Takes a server's address apart with libcurl's URL parser, and posts text to a server with
 * libcurl's easy interface. postText makes a transfer for a single exchange, gives it its headers
 * and hands it to postThrough; a caller that keeps a transfer of its own sets the headers itself
 * and can call postThrough repeatedly. Failure is told in the reply's error with answered left
 * false, while an HTTP error status still counts as an answer for the caller to judge.
 */
#include "online_client/http_post.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>
#include <string_view>
#include <vector>

#include "cli/message_text.h"
#include "online_client/curl_transfer.h"

namespace online_client {
namespace {

// A server's answer is one game's line of JSON: anything far longer is
// not read on.
constexpr std::size_t kMaxReplyBytes = 64 * 1024;
constexpr long kConnectSeconds = 10;
// The server replays the game before it answers: a long game takes a while.
constexpr long kExchangeSeconds = 120;

// libcurl calls this for each piece of the body as it arrives, and takes a return other than the
// piece's size as a failure. A piece that would pass the bound is dropped whole: with 60,000 bytes
// kept, 16,000 more would make 76,000, over 65,536.
std::size_t keepReply(char* data, std::size_t size, std::size_t count, void* reply) {
    auto& body = static_cast<HttpReply*>(reply)->body;
    const std::size_t bytes = size * count;
    if (body.size() + bytes > kMaxReplyBytes) return 0;  // the transfer stops with an error
    body.append(data, bytes);
    return bytes;
}

}  // namespace

ServerAddress serverAddress(const std::string& given) {
    setUpCurl();
    ServerAddress address;
    // Each use of this comes before the first field is filled, so a failed address carries nothing
    // but its error.
    const auto bad = [&](const std::string& why) {
        address.error = "not a server's address: " + cli::quoteForMessage(given) + ": " + why;
        return address;
    };
    std::unique_ptr<CURLU, CurlFree> url(curl_url());
    if (!url) return bad("out of memory");
    if (curl_url_set(url.get(), CURLUPART_URL, given.c_str(), 0) != CURLUE_OK) return bad("expected http:// or https:// and a host");
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    if (!scheme) return bad("no scheme");
    // The exact comparison also settles that the scheme is lowercase, which the origin relies on.
    if (std::string_view(scheme.get()) != "http" && std::string_view(scheme.get()) != "https")
        return bad("expected http:// or https://");
    if (const std::string why = addressExtrasProblem(url.get()); !why.empty()) return bad(why);
    const auto whole = urlPart(url.get(), CURLUPART_URL);
    if (!whole) return bad("it cannot be read back");
    const auto host = urlPart(url.get(), CURLUPART_HOST);
    if (!host) return bad("no host");
    address.host = host.get();
    for (char& c : address.host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    address.plainHttp = std::string_view(scheme.get()) == "http";
    address.origin = std::string(scheme.get()) + "://" + address.host;
    if (const auto port = urlPart(url.get(), CURLUPART_PORT))
        if (std::string_view(port.get()) != (address.plainHttp ? "80" : "443")) address.origin += ":" + std::string(port.get());
    // The brackets come off only after the origin is built, which needs them to tell an IPv6 host
    // from its port. The loopback test below needs the bare "::1".
    if (address.host.size() > 2 && address.host.front() == '[') address.host = address.host.substr(1, address.host.size() - 2);
    in_addr v4{};
    address.loopback = address.host == "localhost" || address.host == "::1" ||
                       (::inet_pton(AF_INET, address.host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127);
    address.base = whole.get();
    while (!address.base.empty() && address.base.back() == '/') address.base.pop_back();
    return address;
}

std::string percentEncoded(const std::string& text) {
    setUpCurl();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) return {};
    std::unique_ptr<char, CurlFree> encoded(curl_easy_escape(curl.get(), text.data(), static_cast<int>(text.size())));
    return encoded ? std::string(encoded.get()) : std::string();
}

HttpReply postText(const std::string& url, const std::string& token, const std::string& body,
                   const std::optional<std::string>& formerToken) {
    setUpCurl();
    CurlTransfer transfer;
    if (!transfer.ok()) {
        HttpReply reply;
        reply.error = "cannot start libcurl";
        return reply;
    }
    // "Expect:" without a value keeps libcurl from adding "Expect: 100-continue" to a larger body
    // and waiting for the server's go-ahead.
    std::vector<std::string> headers{"Content-Type: text/plain; charset=utf-8", "Authorization: Bearer " + token, "Expect:"};
    if (formerToken) headers.push_back("X-Former-Token: " + *formerToken);
    if (!transfer.setHeaders(headers)) {
        HttpReply reply;
        reply.error = "out of memory";
        return reply;
    }
    return postThrough(transfer, url, body, kConnectSeconds, kExchangeSeconds, [] { return false; });
}

HttpReply postThrough(CurlTransfer& transfer, const std::string& url, const std::string& body, long connectSeconds,
                      long exchangeSeconds, const std::function<bool()>& giveUp) {
    HttpReply reply;
    CURL* c = transfer.easy();
    // The transfer may have served an earlier call, so the options are set anew each time, above
    // all the write target, which points at this call's own reply.
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, exchangeSeconds);
    // libcurl keeps this pointer without copying the bytes, so the body must stay unchanged until
    // perform returns. The size is given apart, so a zero byte does not end the body.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keepReply);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "tenlanes");
    const CURLcode done = transfer.perform(giveUp);
    if (done != CURLE_OK) {
        reply.error = done == CURLE_WRITE_ERROR ? "the server's answer is too long" : transfer.errorText(done);
        return reply;
    }
    reply.answered = true;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    // libcurl reports 0 when there was no Retry-After header, so 0 leaves retryAfter empty.
    curl_off_t retry = 0;
    if (curl_easy_getinfo(c, CURLINFO_RETRY_AFTER, &retry) == CURLE_OK && retry > 0)
        reply.retryAfter = static_cast<long>(retry);
    return reply;
}

}  // namespace online_client
