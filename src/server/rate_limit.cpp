/*
 * Decides whether an address may upload by a token bucket: a bucket starts full, refills by the
 * time passed since it was last asked, and an upload takes one token. One mutex covers the
 * buckets.
 */
#include "server/rate_limit.h"

#include <cmath>

namespace server {
namespace {

// Beyond this many addresses, those whose buckets have filled again go.
constexpr std::size_t kMaxAddresses = 100000;

}  // namespace

bool RateLimit::allow(const std::string& address, int& retryAfterSeconds) {
    if (perMinute_ <= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    const double perSecond = perMinute_ / 60.0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= kMaxAddresses) {
        // A bucket that is full again by now equals the one a newcomer gets, so dropping it
        // changes no answer.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double seconds = std::chrono::duration<double>(now - it->second.updated).count();
            it = it->second.tokens + seconds * perSecond >= perMinute_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{static_cast<double>(perMinute_), now});
    Bucket& b = it->second;
    if (!fresh) {
        const double seconds = std::chrono::duration<double>(now - b.updated).count();
        b.tokens = std::min<double>(perMinute_, b.tokens + seconds * perSecond);
        b.updated = now;
    }
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    // Rounded up: at 20 per minute, 0.25 tokens lack 0.75, which takes 2.25 seconds, so 3.
    retryAfterSeconds = static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond));
    return false;
}

}  // namespace server
