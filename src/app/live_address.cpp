/*
 * Splits the text a player gives as a live game's address, with curl's URL parser, into the
 * server's own address and the game's ID, or says in one line why it cannot. One URL handle serves
 * throughout: its parts are checked first, then its path is shortened and the whole is read back.
 */
#include "app/live_address.h"

#include <curl/curl.h>

#include <memory>

#include "app/curl_transfer.h"
#include "cli/message_text.h"
#include "protocol/hex.h"
#include "protocol/limits.h"

namespace app {

bool isLiveGameId(std::string_view text) { return protocol::isHexText(text, protocol::kLiveIdDigits); }

// 2097152 gives "2 MiB" and 1500000 gives "1500000 bytes"; 0 divides evenly too, so it is kept
// apart and gives "0 bytes".
std::string boundText(std::size_t bytes) {
    constexpr std::size_t kMiB = 1u << 20;
    return bytes % kMiB == 0 && bytes > 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

LiveAddressRead liveGameAddress(const std::string& given) {
    setUpCurl();
    LiveAddressRead read;
    const auto bad = [&](const std::string& why) {
        read.error = "not the address of a game on a server: " + cli::quoteForMessage(given) + ": " + why;
        return read;
    };
    const char kShape[] = "expected http://HOST:PORT/live/ID";
    std::unique_ptr<CURLU, CurlFree> url(curl_url());
    if (!url) return bad("out of memory");
    // Without flags curl guesses no scheme, so a text that lacks one is refused here.
    if (curl_url_set(url.get(), CURLUPART_URL, given.c_str(), 0) != CURLUE_OK) return bad(kShape);
    const auto scheme = urlPart(url.get(), CURLUPART_SCHEME);
    if (!scheme || (std::string_view(scheme.get()) != "http" && std::string_view(scheme.get()) != "https"))
        return bad(kShape);
    if (const std::string why = addressExtrasProblem(url.get()); !why.empty()) return bad(why);
    const auto pathPart = urlPart(url.get(), CURLUPART_PATH);
    std::string path = pathPart ? pathPart.get() : "";
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    constexpr std::string_view kLive = "/live/";
    // The last /live/ counts, so a server may sit below a path: /games/live/ID leaves /games for
    // the server.
    const std::size_t live = path.rfind(kLive);
    if (live == std::string::npos) return bad(kShape);
    const std::string id = path.substr(live + kLive.size());
    if (!isLiveGameId(id)) return bad("the game's ID is not 16 hex digits 0-9 a-f");
    // The server's address is the page's with its path cut before /live/.
    if (curl_url_set(url.get(), CURLUPART_PATH, path.substr(0, live).c_str(), 0) != CURLUE_OK)
        return bad("it cannot be read back");
    const auto server = urlPart(url.get(), CURLUPART_URL);
    if (!server) return bad("it cannot be read back");
    read.address.server = server.get();
    while (!read.address.server.empty() && read.address.server.back() == '/') read.address.server.pop_back();
    read.address.game = id;
    return read;
}

}  // namespace app
