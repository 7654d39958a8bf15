#include "platform/text/text_backend.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <string>

#include "platform/run_ended.h"
#include "platform/screen_cells.h"
#include "platform/web/browser_keys.h"

namespace platform::text {
namespace {

int framesOut = -1;
int keysIn = -1;
bool sleepsTakeNoTime = false;
std::deque<PlayerKey> keys;
bool keysEnded = false;

void writeAll(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(framesOut, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

PlayerKey keyOfByte(unsigned char byte) {
    const std::string name = byte == '\n' || byte == '\r' ? "Enter" : byte == 27 ? "Escape" : std::string(1, static_cast<char>(byte));
    const browser::BrowserKey key = browser::keyFromName(name, false);
    PlayerKey k;
    k.code = key.code;
    k.hold = key.hold;
    return k;
}

// What has come on the keys' descriptor, waiting up to `ms` for it. The end
// of the keys ends the run, as a terminal that goes away does.
void takeKeys(int ms) {
    if (keysIn < 0 || keysEnded) return;
    pollfd fd{keysIn, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return;
    unsigned char bytes[256];
    const ssize_t n = read(keysIn, bytes, sizeof bytes);
    if (n == 0) keysEnded = true;
    for (ssize_t i = 0; i < n; ++i) {
        const PlayerKey key = keyOfByte(bytes[i]);
        if (key.came()) keys.push_back(key);
    }
}

int msUntil(Deadline until) {
    if (until == Deadline::min()) return 0;
    if (until == Deadline::max()) return -1;
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void show(const Frame& frame) {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        if (!frame.everyCell && frame.changes[r].first >= frame.changes[r].end) continue;
        out += std::to_string(r);
        out += ' ';
        for (int c = 0; c < kScreenCols; ++c) out += shownChar(frame.cells.cells[r][c]);
        out += '\n';
    }
    if (frame.hintChanged) {
        out += "hint ";
        out += frame.hint;
        out += '\n';
    }
    out += "shown\n";
    writeAll(out);
}

PlayerKey nextKey(Deadline until) {
    takeKeys(0);
    while (keys.empty()) {
        if (keysEnded) throw RunEnded(EndReason::HangUp);
        const int ms = msUntil(until);
        if (ms == 0) return {};
        takeKeys(ms);
        if (until != Deadline::max() && Clock::now() >= until && keys.empty()) return {};
    }
    const PlayerKey key = keys.front();
    keys.pop_front();
    return key;
}

bool sleep(Deadline until) {
    if (sleepsTakeNoTime) return false;
    for (int ms = msUntil(until); ms > 0; ms = msUntil(until)) {
        pollfd fd{keysIn, 0, 0};
        poll(&fd, 0, ms);  // the keys wait for their read
    }
    return false;
}

void open(const OpenSettings&) {
    keys.clear();
    keysEnded = false;
}

}  // namespace

constexpr Backend kBackend = [] {
    Backend row;
    row.name = "text";
    row.feed.viewerQuitShowsEnd = false;
    row.feed.viewerBeforeSleep = false;
    row.feed.viewerStepMs = 20;
    row.takesChanges = true;
    row.open = open;
    row.show = show;
    row.nextKey = nextKey;
    row.sleep = sleep;
    return row;
}();

void configure(int framesFd, int keysFd, bool instant) {
    framesOut = framesFd;
    keysIn = keysFd;
    sleepsTakeNoTime = instant;
}

}  // namespace platform::text
