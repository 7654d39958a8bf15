/*
 * Script events move in read order into a waiting queue, from which each read takes at most one
 * key; next_ marks the first event not yet moved.
 */
#include "platform/key_script_queue.h"

#include <algorithm>
#include <utility>

#include "platform/terminal.h"

namespace platform {

void KeyScriptQueue::setScript(std::vector<KeyEvent> events) {
    // arriveUpTo stops at the first later event, so the order must hold; a stable sort keeps keys
    // of one read in script order.
    std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) { return a.read < b.read; });
    script_ = std::move(events);
    next_ = 0;
    clock_ = 0;
}

void KeyScriptQueue::arriveUpTo(long read) {
    while (next_ < script_.size() && script_[next_].read <= read) waiting_.push_back(script_[next_++].code);
}

long KeyScriptQueue::waitingFor(long read) const {
    long n = static_cast<long>(waiting_.size());
    for (std::size_t i = next_; i < script_.size() && script_[i].read <= read; ++i) ++n;
    return n;
}

int KeyScriptQueue::take() {
    if (waiting_.empty()) return kNoKey;
    const int key = waiting_.front();
    waiting_.pop_front();
    return key;
}

int KeyScriptQueue::readNow() {
    arriveUpTo(clock_ + 1);
    advanceTo(clock_ + 1);
    return take();
}

bool KeyScriptQueue::readWaiting(int& key) {
    long read = clock_ + 1;
    arriveUpTo(read);
    if (waiting_.empty()) {
        if (spent()) return false;
        // With the clock at 3 and the next event at read 10, the clock jumps to 10 and take finds
        // that key.
        read = script_[next_].read;
        arriveUpTo(read);
    }
    advanceTo(read);
    key = take();
    return true;
}

}  // namespace platform
