#include "platform/live_recording.h"

#include <algorithm>
#include <utility>

namespace platform {

void LiveRecording::addKey(KeyEvent key) {
    const std::lock_guard lock(mutex_);
    keys_.push_back(key);
    reads_ = std::max(reads_, key.read);
}

void LiveRecording::playerRead(long reads) {
    const std::lock_guard lock(mutex_);
    reads_ = std::max(reads_, reads);
}

void LiveRecording::ended(long lastRead) {
    const std::lock_guard lock(mutex_);
    lastRead_ = lastRead;
    reads_ = std::max(reads_, lastRead);
    over_ = true;
    // The game is over: what its player was doing last (a pause the end
    // came in, a status sent after the end line) no longer stands.
    situation_ = {};
}

void LiveRecording::broken() {
    const std::lock_guard lock(mutex_);
    over_ = true;
}

void LiveRecording::playerStatus(protocol::LiveStatus status) {
    const std::lock_guard lock(mutex_);
    if (!over_) situation_.status = status;
}

void LiveRecording::linkLost(bool lost) {
    const std::lock_guard lock(mutex_);
    situation_.link = lost ? LiveSituation::Link::Lost : LiveSituation::Link::Fine;
}

LiveRecording::News LiveRecording::take() {
    const std::lock_guard lock(mutex_);
    News news;
    news.keys = std::exchange(keys_, {});
    news.reads = reads_;
    news.lastRead = lastRead_;
    news.over = over_;
    news.situation = situation_;
    return news;
}

}  // namespace platform
