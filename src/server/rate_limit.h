// Uploads from one address: a bucket per address that holds a minute's
// uploads and fills again at that rate. Cheap to ask and bounded in memory.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimit {
public:
    // `perMinute` 0: no limit.
    explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
    // Whether `address` may upload now; if not, the seconds until it may.
    bool allow(const std::string& address, int& retryAfterSeconds);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point updated;
    };
    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server

namespace server {

// Replay ticks spent by one key (an address, a token): a bucket that holds
// a minute's ticks and fills again at that rate. A replay is let in while
// the bucket is not empty and charged what it took once it has run, so a
// key that spends more than its share waits until the bucket has filled
// back past nothing.
class TickBudget {
public:
    // `perMinute` 0: no limit.
    explicit TickBudget(std::int64_t perMinute) : perMinute_(perMinute) {}
    // Whether `key` may start a replay now; if not, the seconds until it may.
    bool allow(const std::string& key, int& retryAfterSeconds);
    void charge(const std::string& key, std::int64_t ticks);

private:
    struct Bucket {
        double ticks;
        std::chrono::steady_clock::time_point updated;
    };
    Bucket& bucket(const std::string& key, std::chrono::steady_clock::time_point now);
    std::int64_t perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server

namespace server {

// The replay ticks of an address and of a token, each within its budget.
struct ReplayBudget {
    explicit ReplayBudget(std::int64_t ticksPerMinute) : byAddress(ticksPerMinute), byToken(ticksPerMinute) {}
    // Whether both may start a replay; if not, the seconds until they may.
    bool allow(const std::string& address, const std::string& tokenHash, int& retryAfterSeconds);
    // An empty address: the token's alone.
    void charge(const std::string& address, const std::string& tokenHash, std::int64_t ticks);
    TickBudget byAddress, byToken;
};

}  // namespace server
