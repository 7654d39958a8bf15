// Keys from a script, by read number: the input of the headless backend, and
// of the terminal backend while it plays a recording. Both number their key
// reads 1, 2, 3, ... and a script event (READ, CODE) makes key CODE arrive
// just before read READ; keys that arrive together wait in a queue, oldest
// first, and a flush drops what waits.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace platform {

struct KeyEvent {
    long read;
    int code;
};

// Placement ends only on a key, so a script whose next key lies far ahead
// would keep it passing for hours: after this many placement passes in a
// row without a key, a run played from a script gives up (no player waits
// that long).
inline constexpr long kMaxIdlePlacementPasses = 1000000;

class KeyScriptQueue {
public:
    // Events for the same read keep their order; the clock goes back to 0.
    void setScript(std::vector<KeyEvent> events);
    // Events that come after those set, in the order of their reads (a
    // recording that comes as it is played).
    void append(const std::vector<KeyEvent>& events) { script_.insert(script_.end(), events.begin(), events.end()); }

    // The number of the last read made (0 before the first).
    long clock() const { return clock_; }
    // The events due by read `read` join the queue.
    void arriveUpTo(long read);
    // The read is made: the clock stands at `read`.
    void advanceTo(long read) { clock_ = read; }
    // The oldest waiting key, taken; kNoKey when none waits.
    int take();

    // A read that does not wait: the keys due by the next read arrive, the
    // read is made, and the oldest waiting key is taken, or kNoKey.
    int readNow();
    // A read that waits for a key. When none is due by the next read, the
    // clock jumps to the next event's read: nothing happens until then.
    // False, with nothing read, when no key waits and none is left to come.
    bool readWaiting(int& key);

    bool spent() const { return next_ >= script_.size(); }  // no event left to come
    long nextEventRead() const { return spent() ? -1 : script_[next_].read; }
    long lastEventRead() const { return script_.empty() ? 0 : script_.back().read; }
    int waiting() const { return static_cast<int>(waiting_.size()); }
    // The keys a read numbered `read` would find: those waiting and those due.
    long waitingFor(long read) const;
    void push(int code) { waiting_.push_back(code); }
    void flush() { waiting_.clear(); }

private:
    std::vector<KeyEvent> script_;
    std::size_t next_ = 0;
    std::deque<int> waiting_;
    long clock_ = 0;
};

}  // namespace platform
