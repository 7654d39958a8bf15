// One HTTP client of a thread of its own (the live game's sender, a stream
// read for watching): a libcurl easy handle kept from one request to the
// next, so that the connection to the server is kept alive, run through a
// multi handle so that another thread can wake a transfer that waits on the
// network and have it given up at once.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace online_client {

class CurlTransfer {
public:
    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // False when libcurl could not be started (out of memory).
    bool ok() const { return easy_ != nullptr && multi_ != nullptr; }
    // The handle to set up before perform(): its options stay set between
    // requests, and so does its connection.
    CURL* easy() { return easy_; }

    // Runs the transfer as it is set up. `giveUp` is asked between the
    // network's events, at least every quarter of a second and at once after
    // wakeUp(): when it says so the transfer ends with
    // CURLE_ABORTED_BY_CALLBACK.
    CURLcode perform(const std::function<bool()>& giveUp);
    // From any thread: the transfer in progress asks giveUp now.
    void wakeUp();

    // The request's headers from now on; false when out of memory.
    bool setHeaders(const std::vector<std::string>& headers);

    // The text of a failed transfer, on one line.
    std::string errorText(CURLcode code) const;

private:
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headers_ = nullptr;
    char error_[CURL_ERROR_SIZE] = "";
};

// libcurl is set up once for the program, before any thread of ours uses it.
void setUpCurl();

// libcurl's own frees, for what it hands out.
struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    void operator()(char* s) const { curl_free(s); }
};
// A part of an address libcurl has read; none when it has none.
std::unique_ptr<char, CurlFree> urlPart(CURLU* url, CURLUPart part);
// What a server's address may not hold (a query, a fragment, a user name),
// said as what is wrong with it; empty when it holds none.
std::string addressExtrasProblem(CURLU* url);

// A thread for the network, started with the signals that end a run
// blocked: they reach the game's thread, whose reads and sleeps answer
// them, and never one that waits on a server. A fault of its own still
// strikes it.
std::thread networkThread(std::function<void()> body);

}  // namespace online_client
