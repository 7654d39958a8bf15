// A game's recording sent to a server line by line as it is written, so
// that anyone can watch the game as it is played (tenlanes --share): the
// lines go on a queue, and a thread of their own sends them, with the key
// reads made so far (the clock a spectator follows) and what the player is
// doing (playing, paused, in the help...) and the wave the game is on: a
// key's line as soon as it is written, the reads alone every 200 ms while
// they advance, and what the player does and the wave as soon as they
// change. A spectator shows a read once the
// reads prove it was made, so the reads' news is what it follows.
//
// The game never waits on the network: add() only puts lines on the queue
// under a lock that nothing holds across a request. A request that fails is
// tried again after a pause that doubles up to a bound, from the last line
// the server confirmed (a 409 says which that is). What is kept is bounded
// by what a server holds of a live game; past it the sharing stops, and
// says so afterwards.
//
// The protocol: POST /api/live?name=NAME with the first lines, up to the
// seed line at least, starts the live game (201 {"game":ID,"confirmed":N});
// POST /api/live/ID?from=K&reads=R&wave=N&status=WORD sends lines K, K+1, ... (200
// {"confirmed":N}, with "ended" once it holds the end line); both with the
// player's token as "Authorization: Bearer TOKEN".
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "key_files/live_lines.h"
#include "protocol/limits.h"
#include "protocol/live_status.h"

namespace online_client {

class CurlTransfer;
struct HttpReply;

// Where the game goes, and under whose name.
struct LiveTarget {
    std::string server;  // as serverAddress() gives it: no trailing "/"
    std::string name;
    std::string token;
    std::optional<std::string> formerToken = {};  // sent beside it, as "X-Former-Token"
};

struct LiveSenderSettings {
    // The bytes of lines kept: as many as a server holds of a live game.
    std::size_t maxKeptBytes = key_files::kMaxLiveGameBytes;
    // The lines one request carries at most (a server takes 1 MiB).
    std::size_t maxBodyBytes = protocol::kLivePostSent.bytes;
    // The reads so far go out this often while they advance (a key's line
    // goes at once, and its read with it)...
    std::chrono::milliseconds clockEvery{200};
    // ...and something at least this often, so that a game paused for long
    // is not taken for one its player has left.
    std::chrono::milliseconds stillHereEvery{std::chrono::minutes(5)};
    // The pause before a failed request is tried again, doubling each time.
    std::chrono::milliseconds firstPause{500};
    std::chrono::milliseconds longestPause{10'000};
    // The longest a server may ask to be left alone for (Retry-After).
    std::chrono::milliseconds longestRetryAfter{60'000};
    long connectSeconds = 10;
    long exchangeSeconds = 30;
};

// What became of the sharing.
struct LiveReport {
    std::string address;   // "SERVER/live/ID" once the server started the game
    long lines = 0;        // the lines given
    long confirmed = 0;    // the lines the server holds
    bool ended = false;    // it holds the end line and has replayed the game
    std::string gamePath;  // ended: "/games/ID" where it keeps the game
    long place = 0;        // ended: the game's place in the server's table
    std::string refused;   // ended: why the server refused the game
    std::string stopped;   // why the sharing stopped for good; empty if it did not
    std::string trouble;   // the last failure, while it was trying again
    std::size_t heldBytes = 0;  // what the lines kept take
};

class LiveSender {
public:
    // `readsSoFar` gives the key reads the game has made, from any thread,
    // counting a read only once its key line (if it has one) was added.
    LiveSender(LiveTarget target, std::function<long()> readsSoFar, LiveSenderSettings settings = {});
    // `statusSoFar` gives what the player is doing, from any thread: a
    // change goes out at once, beside the lines, never as one.
    LiveSender(LiveTarget target, std::function<long()> readsSoFar,
               std::function<protocol::LiveStatus()> statusSoFar, LiveSenderSettings settings = {});
    // `waveSoFar` gives the wave the game is on (0: none yet), from any
    // thread: a change goes out at once, the same way.
    LiveSender(LiveTarget target, std::function<long()> readsSoFar,
               std::function<protocol::LiveStatus()> statusSoFar, std::function<long()> waveSoFar,
               LiveSenderSettings settings = {});
    // Stops at once, sending nothing more.
    ~LiveSender();
    LiveSender(const LiveSender&) = delete;
    LiveSender& operator=(const LiveSender&) = delete;

    // On the game's thread: whole lines, each with its "\n". Returns at once.
    void add(std::string_view lines);
    // Whether the server has started the game (and address() names it):
    // cheap enough to ask between ticks.
    bool started() const { return started_.load(std::memory_order_acquire); }
    // No more lines come: the sender has until `within` from now to have
    // them all confirmed, then ends.
    LiveReport finish(std::chrono::milliseconds within);
    LiveReport report() const;

private:
    struct Request;
    void run();
    bool due(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point& wakeAt);
    Request nextRequest();
    void take(const Request& request, const HttpReply& answer);
    std::string_view lines(long first, long last) const;
    long waveToSay() const;
    void pauseAfter(const std::string& trouble, long retryAfterSeconds);
    void stopFor(const std::string& why);
    bool givingUp() const;

    const LiveTarget target_;
    const std::string startUrl_;
    const std::function<long()> readsSoFar_;
    const std::function<protocol::LiveStatus()> statusSoFar_;
    const std::function<long()> waveSoFar_;
    const LiveSenderSettings settings_;
    std::unique_ptr<CurlTransfer> curl_;  // the sender thread's alone, but wakeUp()

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Every line given, confirmed or not, so that a server that says it
    // holds fewer than it confirmed (409) is sent them again: no more than a
    // live game may hold on a server (8 MiB) is ever kept.
    std::string text_;
    std::vector<std::uint32_t> ends_;  // where line n ends in text_: ends_[n - 1]
    std::string partial_;              // a line not ended yet
    long given_ = 0;                   // the lines given, kept or not
    long confirmed_ = 0;
    long seedLine_ = 0;  // the seed line's number, once given
    std::string game_;   // the server's ID for the game, once started
    long readsSent_ = 0;
    // As the server last confirmed it: a game begins playing, and the status
    // is said only when it changes.
    protocol::LiveStatus statusSent_ = protocol::LiveStatus::Playing;
    long waveSent_ = 0;  // as the server last confirmed it; 0: none said
    long sameConflicts_ = 0;  // 409s in a row that moved nothing
    std::chrono::steady_clock::time_point lastSent_{};
    std::chrono::steady_clock::time_point retryAt_{};
    std::chrono::milliseconds pause_;
    bool closed_ = false;  // finish(): no more lines
    LiveReport report_;
    std::atomic<bool> started_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> finishing_{false};
    std::atomic<std::chrono::steady_clock::rep> deadline_{0};
    std::thread thread_;
};

}  // namespace online_client
