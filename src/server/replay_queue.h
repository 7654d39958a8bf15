// The replays shared fairly: every upload waits in its address's own line,
// and the replay threads take the lines in turn, one replay from each, so
// that one address's heavy recordings never make another's wait behind them
// all; and an address holds only a few of the places (running and waiting)
// however many it asks for. It knows no network: a job is any call.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

class ReplayQueue {
public:
    // `threads` replays at once; `places` running and waiting in all, and
    // `perKey` of them one key's (an address's).
    ReplayQueue(int threads, int places, int perKey);
    ~ReplayQueue();
    ReplayQueue(const ReplayQueue&) = delete;
    ReplayQueue& operator=(const ReplayQueue&) = delete;

    // A place held until it is destroyed, whatever becomes of its replay.
    class Place {
    public:
        ~Place();
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

    private:
        friend class ReplayQueue;
        Place(ReplayQueue& queue, std::string key) : queue_(queue), key_(std::move(key)) {}
        ReplayQueue& queue_;
        std::string key_;
    };
    enum class Refused { None, AllTaken, KeysTaken };
    // A place for one of `key`'s replays, or nothing and why.
    std::unique_ptr<Place> take(const std::string& key, Refused& why);

    // `job` run on one of the queue's threads when `key`'s turn comes.
    void run(const std::string& key, std::function<void()> job);

    // The places taken (running and waiting) and all there are, for the
    // metrics.
    struct Taken {
        int taken = 0;
        int places = 0;
    };
    Taken taken();

private:
    void work();

    const int places_, perKey_;
    std::mutex mutex_;
    std::condition_variable ready_;
    bool stopping_ = false;
    int taken_ = 0;
    std::unordered_map<std::string, int> takenBy_;
    // The keys with jobs waiting, in turn, and each one's jobs in order.
    std::deque<std::string> turns_;
    std::unordered_map<std::string, std::deque<std::function<void()>>> waiting_;
    std::vector<std::thread> threads_;
};

}  // namespace server
