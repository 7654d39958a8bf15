// Watching a game as it is played: its lines read from the server
// (GET /api/live/ID) as server-sent events, on a thread of their own.
//
//   id: K / data: LINE        line K of the game's recording
//   event: reads / data: R    the player has made R key reads so far
//   event: status / data: W   what the player is doing (protocol/live_status.h)
//   event: end / data: {...}  the game has ended: {"game":ID,"url":"/games/ID"},
//                             {"refused":"why"} or {"abandoned":true}
//
// Each line is handed over once, in order, whatever the connection does: a
// connection lost is made again after a pause that doubles up to a bound,
// asking for what follows the last line handed over (Last-Event-ID). What
// the server sends is untrusted: every line, and all of them together, are
// bounded.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "key_files/live_lines.h"
#include "online_client/live_address.h"
#include "protocol/limits.h"
#include "protocol/live_status.h"

namespace online_client {

class CurlTransfer;
struct StreamEvent;

struct LiveEnd {
    std::string gamePath;  // "/games/ID": the server keeps the game there
    std::string refused;   // the server refused the game, and why
    bool abandoned = false;  // its player went away
};

// Called on the stream's thread, one call at a time. None may stop() the
// stream it is called by (it may ask for the stop: see stop()).
struct LiveStreamHandler {
    std::function<void(long number, const std::string& text)> line;
    std::function<void(long reads)> reads;
    std::function<void(protocol::LiveStatus status)> status;
    // A stream has begun (again): the link is there.
    std::function<void()> connected;
    std::function<void(const LiveEnd& end)> end;
    // What went wrong; `lasting`: nothing more will come.
    std::function<void(const std::string& why, bool lasting)> trouble;
};

struct LiveStreamSettings {
    // A recording's line (a server holds none longer than protocol::kMaxLiveLine).
    std::size_t maxLineBytes = protocol::kMaxWatchedLine.bytes;
    // All the lines, as a server holds at most of a live game.
    std::size_t maxGameBytes = key_files::kMaxLiveGameBytes;
    std::chrono::milliseconds firstPause{500};
    std::chrono::milliseconds longestPause{10'000};
    long connectSeconds = 10;
    // A server says something every 15 seconds: a stream quiet for three
    // times as long is taken for lost.
    long quietSeconds = 3 * protocol::kStreamKeepAliveSeconds;
};

class LiveStream {
public:
    // Starts reading at once.
    LiveStream(LiveGameAddress address, LiveStreamHandler handler, LiveStreamSettings settings = {});
    ~LiveStream();
    LiveStream(const LiveStream&) = delete;
    LiveStream& operator=(const LiveStream&) = delete;

    // Ends the reading: no handler is called once it returns. From a
    // handler, it only asks for the end, which comes when the handler
    // returns.
    void stop();
    // The reading has ended (the game ended, a lasting trouble, or stop()).
    bool over() const { return over_.load(); }
    // The server answered that it has no such game.
    bool unknownGame() const { return unknownGame_.load(); }

private:
    struct Connection;
    static std::size_t onBytes(char* data, std::size_t size, std::size_t count, void* connection);
    void run();
    void event(Connection& connection, const StreamEvent& event);
    void pause(std::chrono::milliseconds length);

    const LiveGameAddress address_;
    const LiveStreamHandler handler_;
    const LiveStreamSettings settings_;
    std::unique_ptr<CurlTransfer> curl_;
    long lastLine_ = 0;
    long lastReads_ = 0;
    std::size_t gameBytes_ = 0;
    std::mutex mutex_;
    std::condition_variable stopped_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> over_{false};
    std::atomic<bool> unknownGame_{false};
    std::thread thread_;
};

}  // namespace online_client
