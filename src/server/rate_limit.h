// Uploads from one address: a bucket per address that holds a minute's
// uploads and fills again at that rate. Cheap to ask and bounded in memory.
#pragma once

#include <chrono>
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
