/*
 * Turns a live game's lines, arriving on the stream's thread, into a recording that can be played
 * while it still grows. Keys and read counts go straight to recording_; the seed, checks, problem
 * and end wait under mutex_ until asked for. The caller awaits the seed, then plays, moving new
 * checks across with takeChecks. An end, lasting trouble or a bad line sets over_, which also ends
 * the wait for the seed.
 */
#include "app/live_watch.h"

#include <utility>

namespace app {

LiveWatch::LiveWatch(const LiveGameAddress& address) {
    LiveStreamHandler handler;
    handler.line = [this](long number, const std::string& text) { line(number, text); };
    handler.reads = [this](long reads) { recording_.playerRead(reads); };
    handler.end = [this](const LiveEnd& end) {
        {
            const std::lock_guard lock(mutex_);
            end_ = end;
            over_ = true;
        }
        // A game that ended without its end line (its player went away) is
        // played as far as it came.
        recording_.broken();
        seedCame_.notify_all();
    };
    handler.trouble = [this](const std::string& why, bool lasting) {
        if (!lasting) return;  // the stream is made again from where it was
        {
            const std::lock_guard lock(mutex_);
            problem_ = why;
            // Known only from the wording of the message: unknownGame depends on "(404)" staying
            // in it.
            unknown_ = why.find("(404)") != std::string::npos;
            over_ = true;
        }
        recording_.broken();
        seedCame_.notify_all();
    };
    stream_ = std::make_unique<LiveStream>(address, std::move(handler));
}

// Stopped here, while the members its handlers use still exist.
LiveWatch::~LiveWatch() { stream_->stop(); }

// A line of the recording, on the stream's thread: read with the reader's
// own rules, as the lines before it allow, and handed on.
void LiveWatch::line(long number, const std::string& text) {
    if (std::string why = key_files::readNextLine(sofar_, text); !why.empty()) {
        {
            const std::lock_guard lock(mutex_);
            problem_ = "line " + std::to_string(number) + " of the game is not a recording's: " + why;
            over_ = true;
        }
        recording_.broken();
        seedCame_.notify_all();
        return;
    }
    // Parsed again by itself, so that `read` holds this line's keys and checks and none of the
    // earlier ones in sofar_.
    const key_files::KeyScript read = key_files::parseKeyScript(text);
    for (const platform::KeyEvent& key : read.events) recording_.addKey(key);
    if (read.end) recording_.ended(read.end->read);
    const std::lock_guard lock(mutex_);
    for (const key_files::Check& check : read.checks) arrived_.push_back(check);
    if (read.seed && !seed_) {
        seed_ = read.seed;
        seedCame_.notify_all();
    }
}

std::optional<std::uint32_t> LiveWatch::awaitSeed(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    seedCame_.wait_for(lock, patience, [this] { return seed_.has_value() || over_; });
    // A problem already noted by the stream is kept; otherwise a patience of 30000 ms reads "in 30
    // s".
    if (!seed_ && problem_.empty())
        problem_ = over_ ? "the game ended before it began" : "the server sent no game in " +
                                                                  std::to_string(patience.count() / 1000) + " s";
    return seed_;
}

std::string LiveWatch::problem() {
    const std::lock_guard lock(mutex_);
    return problem_;
}

bool LiveWatch::unknownGame() {
    const std::lock_guard lock(mutex_);
    return unknown_;
}

// checks_ is changed outside the lock, so this and checkCameFor belong on one thread. Checks for
// ticks already passed are dropped: at 2000, one for 1000 goes and one for 2000 stays.
void LiveWatch::takeChecks(std::int64_t ticks) {
    std::vector<key_files::Check> come;
    {
        const std::lock_guard lock(mutex_);
        come = std::exchange(arrived_, {});
    }
    for (const key_files::Check& check : come)
        if (check.tick >= ticks) checks_.push_back(check);
}

// True once the stream is over, as no later check can come.
bool LiveWatch::checkCameFor(std::int64_t tick) {
    const std::lock_guard lock(mutex_);
    if (over_) return true;
    for (const key_files::Check& check : arrived_)
        if (check.tick >= tick) return true;
    return !checks_.empty() && checks_.back().tick >= tick;
}

std::optional<LiveEnd> LiveWatch::end() {
    const std::lock_guard lock(mutex_);
    return end_;
}

}  // namespace app
