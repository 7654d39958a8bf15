/*
 * Turns the callbacks of a LiveStream into a recording that can be played while it still grows.
 * The callbacks feed lines_, while the player's side waits in awaitSeed() and later in awaitEnd().
 * mutex_ guards problem_, end_ and streamDone_, and changed_ wakes the waiters when the seed
 * comes, a line is bad or the stream is done.
 */
#include "online_client/watch_session.h"

#include <utility>

namespace online_client {

LiveWatch::LiveWatch(const LiveGameAddress& address) {
    LiveStreamHandler handler;
    handler.line = [this](long number, const std::string& text) { line(number, text); };
    handler.reads = [this](long reads) { lines_.recording().playerRead(reads); };
    handler.status = [this](protocol::LiveStatus status) { lines_.recording().playerStatus(status); };
    handler.connected = [this] { lines_.recording().linkLost(false); };
    // end_ is set before stopped() raises streamDone_, so a waiter woken by that finds the result
    // there. The block closes first because stopped() takes mutex_ itself.
    handler.end = [this](const LiveEnd& end) {
        {
            const std::lock_guard lock(mutex_);
            end_ = end;
        }
        // A game that ended without its end line (its player went away) is
        // played as far as it came.
        stopped({});
    };
    handler.trouble = [this](const std::string& why, bool lasting) {
        if (lasting)
            stopped(why);
        else  // the stream is made again from where it was
            lines_.recording().linkLost(true);
    };
    // Made last, once every handler is set. The handlers hold `this`, so the object must stay
    // where it is while the stream lives.
    stream_ = std::make_unique<LiveStream>(address, std::move(handler));
}

LiveWatch::~LiveWatch() = default;

// Nothing more will come, and perhaps why.
void LiveWatch::stopped(const std::string& problem) {
    {
        const std::lock_guard lock(mutex_);
        // The first reason wins: a bad line's message is not replaced by the stop that follows it.
        if (problem_.empty()) problem_ = problem;
        streamDone_ = true;
        lines_.over();
    }
    changed_.notify_all();
}

// A line of the recording, on the stream's thread.
void LiveWatch::line(long number, const std::string& text) {
    {
        const std::lock_guard lock(mutex_);
        const bool hadSeed = lines_.seed().has_value();
        if (std::string why = lines_.line(number, text); !why.empty()) {
            problem_ = std::move(why);
        } else if (hadSeed || !lines_.seed()) {
            return;
        }
    }
    changed_.notify_all();
}

std::optional<std::uint32_t> LiveWatch::awaitSeed(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, patience, [this] { return lines_.seed().has_value() || lines_.isOver(); });
    if (!lines_.seed() && problem_.empty())
        problem_ = lines_.isOver() ? "the game ended before it began"
                                   : "the server sent no game in " + std::to_string(patience.count() / 1000) + " s";
    return lines_.seed();
}

std::string LiveWatch::problem() {
    const std::lock_guard lock(mutex_);
    return problem_;
}

bool LiveWatch::unknownGame() { return stream_->unknownGame(); }

void LiveWatch::takeChecks(std::int64_t ticks) {
    const std::lock_guard lock(mutex_);
    lines_.takeChecks(ticks);
}

bool LiveWatch::checkCameFor(std::int64_t tick) {
    const std::lock_guard lock(mutex_);
    return lines_.checkCameFor(tick);
}

std::optional<LiveEnd> LiveWatch::end() {
    const std::lock_guard lock(mutex_);
    return end_;
}

std::optional<LiveEnd> LiveWatch::awaitEnd(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    // Without the end line no result is waited for, and whatever end_ holds is returned at once.
    // streamDone_ ends the wait early when the stream stops with no result.
    if (lines_.endLineCame()) changed_.wait_for(lock, patience, [this] { return end_.has_value() || streamDone_; });
    return end_;
}

}  // namespace online_client
