/*
 * Reads one live game from the server on a thread of its own and hands what it learns to the
 * handler's callbacks. run() makes one connection after another; libcurl gives each piece of the
 * answer to onBytes(), the reader cuts it into events, and event() turns those into calls. A
 * Connection lasts for one attempt and carries back why it stopped, while lastLine_, lastReads_
 * and gameBytes_ outlive it, so a new attempt goes on where the last one broke off. The loop ends
 * on stop(), on the game's end or on a trouble that asking again would not cure.
 */
#include "online_client/watch_stream.h"

#include <curl/curl.h>

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli/message_text.h"
#include "cli/whole_number.h"
#include "online_client/curl_transfer.h"
#include "online_client/event_stream.h"
#include "online_client/server_answer.h"

namespace online_client {
namespace {

// A refusal's body is read no further than this.
constexpr std::size_t kMaxRefusalBytes = 4096;
// "data: " and the like before a line's text.
constexpr std::size_t kFieldBytes = 16;
constexpr std::size_t kMaxSaidBytes = 200;

// Takes the first usable field in the order url, refused, abandoned. A url that is not a game path
// is passed over, so one beside a "refused" text still gives the refusal. Text that is not JSON
// parses without throwing to a value that is no object, and {"abandoned":false} alone gives
// nothing.
std::optional<LiveEnd> readEnd(const std::string& data) {
    const nlohmann::json json = nlohmann::json::parse(data, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    LiveEnd end;
    const auto url = json.find("url");
    const auto refused = json.find("refused");
    const auto abandoned = json.find("abandoned");
    if (url != json.end() && url->is_string() && isGamePath(url->get<std::string>()))
        end.gamePath = url->get<std::string>();
    else if (refused != json.end() && refused->is_string())
        end.refused = serverWords(refused->get<std::string>(), kMaxSaidBytes);
    else if (abandoned != json.end() && abandoned->is_boolean() && abandoned->get<bool>())
        end.abandoned = true;
    else
        return std::nullopt;
    return end;
}

}  // namespace

// What one connection has read so far.
struct LiveStream::Connection {
    LiveStream* stream = nullptr;
    EventStreamReader* reader = nullptr;
    CURL* easy = nullptr;
    bool looked = false;   // the status and the type have been looked at
    bool streaming = false;  // a 200 with text/event-stream
    bool heardSomething = false;
    bool ended = false;
    std::string body;      // a refusal's, bounded
    std::string fault;     // why the reading stopped it, if it did
    // Set with a fault that would come again on the next connection: run() then gives up, where
    // any other fault leads to another try.
    bool lasting = false;
};

LiveStream::LiveStream(LiveGameAddress address, LiveStreamHandler handler, LiveStreamSettings settings)
    : address_(std::move(address)),
      handler_(std::move(handler)),
      settings_(settings),
      curl_(std::make_unique<CurlTransfer>()) {
    // Started in the body, once every member is ready, because run() uses them at once.
    thread_ = networkThread([this] { run(); });
}

LiveStream::~LiveStream() { stop(); }

void LiveStream::stop() {
    stop_.store(true);
    {
        // Taken after stop_ is set, so that the notice cannot fall between pause()'s look at stop_
        // and its wait and be lost.
        std::lock_guard lock(mutex_);
        stopped_.notify_all();
    }
    curl_->wakeUp();
    // A handler calling stop() is on this very thread, which cannot join itself; the join is then
    // left to a later stop(), such as the destructor's.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void LiveStream::pause(std::chrono::milliseconds length) {
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, length, [this] { return stop_.load(); });
}

void LiveStream::run() {
    const std::string url = address_.server + "/api/live/" + address_.game;
    EventStreamReader reader(settings_.maxLineBytes + kFieldBytes, settings_.maxLineBytes);
    std::chrono::milliseconds pauseLength = settings_.firstPause;
    const auto says = [&](const std::string& why, bool lasting) {
        if (handler_.trouble && !stop_.load()) handler_.trouble(why, lasting);
    };
    if (!curl_->ok()) {
        says("cannot start libcurl", true);
        over_.store(true);
        return;
    }
    CURL* c = curl_->easy();
    while (!stop_.load()) {
        std::vector<std::string> headers = {"Accept: text/event-stream", "Cache-Control: no-cache"};
        if (lastLine_ > 0) headers.push_back("Last-Event-ID: " + std::to_string(lastLine_));
        if (!curl_->setHeaders(headers)) {
            says("out of memory", true);
            break;
        }
        reader.newStream();
        Connection connection;
        connection.stream = this;
        connection.reader = &reader;
        connection.easy = c;
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // libcurl would otherwise use signals for some timeouts, which does not go with several
        // threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, settings_.connectSeconds);
        // Less than a byte a second for quietSeconds ends the transfer. There is no limit on its
        // whole length, since a game may last long.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings_.quietSeconds);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBytes);
        // The Connection lives for one turn of the loop, so this pointer has to be set anew each
        // time.
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &connection);
        curl_easy_setopt(c, CURLOPT_USERAGENT, "tenlanes");
        const CURLcode done = curl_->perform([this] { return stop_.load(); });
        // Looked at before `done`: onBytes() ends a finished stream by taking no bytes, which
        // libcurl reports as a write error.
        if (stop_.load() || connection.ended) break;
        if (connection.lasting) {
            says(connection.fault, true);
            break;
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        std::string why = connection.fault;
        if (why.empty() && status != 0 && status != 200) {
            const nlohmann::json json = nlohmann::json::parse(connection.body, nullptr, false);
            const auto error = json.is_object() ? json.find("error") : json.end();
            why = "the server answered " + std::to_string(status);
            if (error != json.end() && error->is_string())
                why += ": " + serverWords(error->get<std::string>(), kMaxSaidBytes);
            // A game the server does not know, or any refusal but "busy",
            // is the same answer when asked again.
            if (status == 404) {
                why = "the server has no game " + address_.game + " (404)";
                // Stored before the trouble is told, so that a handler asking unknownGame()
                // already gets the right answer.
                unknownGame_.store(true);
            }
            // 408, 429 and the 5xx answers may pass, so they go on to the pause and another try.
            if (status == 204 || (status >= 400 && status < 500 && status != 408 && status != 429)) {
                says(why, true);
                break;
            }
        }
        if (why.empty() && done != CURLE_OK) why = "the connection was lost: " + curl_->errorText(done);
        if (why.empty()) why = "the server ended the stream before the game's end";
        // A stream that said something was a good one: the pause starts
        // again from the server's own (its "retry"), within bounds.
        if (connection.heardSomething)
            pauseLength = std::clamp(std::chrono::milliseconds(reader.retryMs().value_or(settings_.firstPause.count())),
                                     settings_.firstPause, settings_.longestPause);
        // Rounded up to whole seconds, so a pause of 500 ms is told as 1 s and never as 0.
        says(why + "; trying again in " + std::to_string((pauseLength.count() + 999) / 1000) + " s", false);
        pause(pauseLength);
        // With the default settings, failures in a row wait 0.5, 1, 2, 4, 8 and then 10 s.
        pauseLength = std::min(pauseLength * 2, settings_.longestPause);
    }
    over_.store(true);
}

// The stream's bytes, as libcurl reads them.
std::size_t LiveStream::onBytes(char* data, std::size_t size, std::size_t count, void* connection) {
    Connection& c = *static_cast<Connection*>(connection);
    const std::string_view bytes(data, size * count);
    // The headers are in by the first piece of the body, so one look per connection is enough. An
    // answer without a body never comes here, which is why run() asks for the status itself.
    if (!c.looked) {
        c.looked = true;
        long status = 0;
        curl_easy_getinfo(c.easy, CURLINFO_RESPONSE_CODE, &status);
        char* type = nullptr;
        curl_easy_getinfo(c.easy, CURLINFO_CONTENT_TYPE, &type);
        // Only the start is compared, as parameters such as a charset may follow the type.
        c.streaming = status == 200 && type != nullptr && std::string_view(type).starts_with("text/event-stream");
        if (status == 200 && !c.streaming) {
            c.fault = "the server's answer is not a stream of events";
            // Taking fewer bytes than were given makes libcurl break off the transfer.
            return 0;
        }
        if (c.streaming && c.stream->handler_.connected && !c.stream->stop_.load()) c.stream->handler_.connected();
    }
    if (!c.streaming) {
        if (c.body.size() + bytes.size() > kMaxRefusalBytes) return 0;
        c.body += bytes;
        return bytes.size();
    }
    c.heardSomething = true;
    // An event that ends the connection leaves the rest of the piece unread.
    const bool read = c.reader->read(bytes, [&c](const StreamEvent& e) {
        // One piece may hold several events; those after a fault or the end are dropped.
        if (c.fault.empty() && !c.ended) c.stream->event(c, e);
    });
    if (!read && c.fault.empty()) {
        c.fault = "the server sent a line longer than " + std::to_string(c.stream->settings_.maxLineBytes) + " bytes";
        c.lasting = true;
    }
    return c.fault.empty() && !c.ended ? bytes.size() : 0;
}

// One event of the stream. One that ends the connection says why in `c`.
void LiveStream::event(Connection& c, const StreamEvent& e) {
    if (stop_.load()) {
        // Only makes onBytes() break off the transfer: run() leaves on stop_ before it would tell
        // this fault.
        c.fault = "stopped";
        return;
    }
    if (e.type == "message") {
        const auto number = cli::parseWholeNumber(e.id, 999999999);
        // In server-sent events an id stays in force for later events, so a line must bring its
        // own or it would pass for the one before.
        if (!e.ownId || !number || *number == 0) {
            c.fault = "the server sent a line without its number";
            return;
        }
        const long k = static_cast<long>(*number);
        if (k <= lastLine_) return;  // sent again after a reconnection
        const auto pastTheBound = [&] {
            if (gameBytes_ <= settings_.maxGameBytes) return false;
            c.fault = "the game is longer than " + boundText(settings_.maxGameBytes) + ", more than a live game may be";
            c.lasting = true;
            return true;
        };
        // An event with no data is never dispatched: lines between are the
        // recording's blank ones, a byte each of the game's bound.
        gameBytes_ += static_cast<std::size_t>(k - lastLine_ - 1);
        if (pastTheBound()) return;
        for (long blank = lastLine_ + 1; blank < k; ++blank) {
            lastLine_ = blank;
            if (handler_.line) handler_.line(blank, "");
        }
        if (e.data.find_first_of("\r\n") != std::string::npos) {
            c.fault = "the server sent a line " + std::to_string(k) + " of several lines";
            c.lasting = true;
            return;
        }
        // The extra byte stands for the line's end, as for the blank lines.
        gameBytes_ += e.data.size() + 1;
        if (pastTheBound()) return;
        lastLine_ = k;
        if (handler_.line) handler_.line(k, e.data);
    } else if (e.type == "reads") {
        const auto reads = cli::parseWholeNumber(e.data, 999999999);
        // A count that is repeated or lower, as after a reconnection, is passed by, so the handler
        // sees it only grow.
        if (reads && static_cast<long>(*reads) > lastReads_) {
            lastReads_ = static_cast<long>(*reads);
            if (handler_.reads) handler_.reads(lastReads_);
        }
    } else if (e.type == "status") {
        // A word this client does not know (a newer server's) says nothing.
        if (const auto status = protocol::liveStatusNamed(e.data); status && handler_.status) handler_.status(*status);
    } else if (e.type == "end") {
        const std::optional<LiveEnd> end = readEnd(e.data);
        if (!end) {
            c.fault = "the server's end of the game is not one: " + cli::quoteExcerpt(e.data);
            c.lasting = true;
            return;
        }
        c.ended = true;
        if (handler_.end) handler_.end(*end);
    }
}

}  // namespace online_client
