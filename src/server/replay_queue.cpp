/*
 * Shares a fixed set of worker threads among keys, one job from each key in turn. take() counts a
 * place against the total and against its key until the Place is destroyed; run() queues a job
 * separately and does not check for a place. One mutex guards the counts and the waiting lines,
 * and jobs run outside it.
 */
#include "server/replay_queue.h"

namespace server {

ReplayQueue::ReplayQueue(int threads, int places, int perKey) : places_(places), perKey_(perKey) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ReplayQueue::~ReplayQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    // A worker leaves only once turns_ is empty, so this waits for every job already queued, not
    // just the running ones.
    for (auto& t : threads_) t.join();
}

ReplayQueue::Place::~Place() {
    std::lock_guard lock(queue_.mutex_);
    --queue_.taken_;
    if (auto it = queue_.takenBy_.find(key_); it != queue_.takenBy_.end() && --it->second == 0)
        queue_.takenBy_.erase(it);
}

std::unique_ptr<ReplayQueue::Place> ReplayQueue::take(const std::string& key, Refused& why) {
    std::lock_guard lock(mutex_);
    if (taken_ >= places_) {
        why = Refused::AllTaken;
        return nullptr;
    }
    int& mine = takenBy_[key];
    if (mine >= perKey_) {
        why = Refused::KeysTaken;
        return nullptr;
    }
    ++mine;
    ++taken_;
    why = Refused::None;
    return std::unique_ptr<Place>(new Place(*this, key));
}

void ReplayQueue::run(const std::string& key, std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        auto& jobs = waiting_[key];
        // A key stands in turns_ once, and only while it has jobs waiting. With a1 and a2 queued
        // for A, then b1 for B, the order is a1, b1, a2.
        if (jobs.empty()) turns_.push_back(key);
        jobs.push_back(std::move(job));
    }
    ready_.notify_one();
}

void ReplayQueue::work() {
    for (;;) {
        // Declared outside the locked block so that the job and what it captured are destroyed
        // with mutex_ free; ~Place() locks that same mutex.
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !turns_.empty(); });
            if (turns_.empty()) return;
            const std::string key = std::move(turns_.front());
            turns_.pop_front();
            auto it = waiting_.find(key);
            job = std::move(it->second.front());
            it->second.pop_front();
            // Its next replay waits for every other key's turn.
            if (it->second.empty()) waiting_.erase(it);
            else turns_.push_back(key);
        }
        job();
    }
}

ReplayQueue::Taken ReplayQueue::taken() {
    std::lock_guard lock(mutex_);
    return Taken{taken_, places_};
}

}  // namespace server
