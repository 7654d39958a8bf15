/*
 * Token buckets kept in memory per key, refilled continuously from elapsed steady-clock time
 * rather than by a timer. RateLimit takes one token per allowed call, while TickBudget splits the
 * work: allow only checks the balance, and charge later subtracts the actual cost. ReplayBudget
 * puts an address budget and a token budget together, and both must agree. A per-minute setting of
 * zero or less turns a limiter off.
 */
#include "server/rate_limit.h"

#include <algorithm>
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
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double seconds = std::chrono::duration<double>(now - it->second.updated).count();
            // A bucket that would be full by now equals a newly made one, so erasing it forgets
            // nothing.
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
    // Rounded up so the caller does not return early: at 30 per minute with 0.25 tokens left, 0.75
    // / 0.5 = 1.5 gives 2 seconds.
    retryAfterSeconds = static_cast<int>(std::ceil((1.0 - b.tokens) / perSecond));
    return false;
}

}  // namespace server

namespace server {

// Callers hold mutex_ while using the returned reference, and have ruled out a non-positive
// perMinute_.
TickBudget::Bucket& TickBudget::bucket(const std::string& key, std::chrono::steady_clock::time_point now) {
    const double perSecond = static_cast<double>(perMinute_) / 60.0;
    const auto full = static_cast<double>(perMinute_);
    if (buckets_.size() >= kMaxAddresses) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double seconds = std::chrono::duration<double>(now - it->second.updated).count();
            it = it->second.ticks + seconds * perSecond >= full ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{full, now});
    Bucket& b = it->second;
    if (!fresh) {
        const double seconds = std::chrono::duration<double>(now - b.updated).count();
        b.ticks = std::min(full, b.ticks + seconds * perSecond);
        b.updated = now;
    }
    return b;
}

bool TickBudget::allow(const std::string& key, int& retryAfterSeconds) {
    if (perMinute_ <= 0) return true;
    std::lock_guard lock(mutex_);
    const Bucket& b = bucket(key, std::chrono::steady_clock::now());
    if (b.ticks > 0) return true;
    // The extra second lifts the balance above zero, not just to it: at 600 per minute and -50
    // ticks, 5 + 1 = 6.
    retryAfterSeconds = 1 + static_cast<int>(std::ceil(-b.ticks * 60.0 / static_cast<double>(perMinute_)));
    return false;
}

void TickBudget::charge(const std::string& key, std::int64_t ticks) {
    if (perMinute_ <= 0) return;
    std::lock_guard lock(mutex_);
    // The balance may go negative; that debt must refill before allow passes again.
    bucket(key, std::chrono::steady_clock::now()).ticks -= static_cast<double>(ticks);
}

}  // namespace server

namespace server {

bool ReplayBudget::allow(const std::string& address, const std::string& tokenHash, int& retryAfterSeconds) {
    int address_ = 0, token = 0;
    // A plain & runs both checks, so the longer wait is known even when both refuse.
    const bool ok = byAddress.allow(address, address_) & byToken.allow(tokenHash, token);
    retryAfterSeconds = std::max(address_, token);
    return ok;
}

void ReplayBudget::charge(const std::string& address, const std::string& tokenHash, std::int64_t ticks) {
    if (!address.empty()) byAddress.charge(address, ticks);
    byToken.charge(tokenHash, ticks);
}

}  // namespace server
