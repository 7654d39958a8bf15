/*
 * Turns frames into lines of text on one descriptor and bytes from another into queued key codes.
 * configure stores the descriptors and must run before open, which derives both end flags from
 * them. show builds a whole frame in memory and writes it in one go, while nextKey fills the queue
 * through takeKeys and hands out one key per call. Failures only set flags; endIfGone turns them
 * into a RunEnded exception at the next sleep or when nextKey finds the queue empty.
 */
#include "platform/text/text_backend.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <limits>
#include <string>
#include <string_view>

#include "platform/run_ended.h"
#include "platform/screen_cells.h"
#include "platform/web/browser_keys.h"

namespace platform::text {
namespace {

int framesOut = -1;
int keysIn = -1;
bool sleepsTakeNoTime = false;
std::deque<PlayerKey> keys;
// The keys' descriptor came to its end or failed, or the frames' failed:
// the run ends at the next look at the keys or sleep, as when a terminal
// goes away.
bool keysEnded = false;
bool framesLost = false;

void writeAll(const std::string& text) {
    for (std::size_t done = 0; done < text.size() && !framesLost;) {
        // A write may take only part of the text, so the loop goes on from what was accepted. An
        // error other than EINTR, or a write of nothing, ends it for good, and later frames are
        // then dropped.
        const ssize_t n = write(framesOut, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) framesLost = true;
        else done += static_cast<std::size_t>(n);
    }
}

browser::BrowserKey keyOfByte(unsigned char byte) {
    switch (byte) {
        case '\n':
        case '\r': return browser::keyFromName("Enter", false);
        case 27: return browser::keyFromName("Escape", false);
        case '\t': return browser::keyFromName("Tab", false);
        case 127: return browser::keyFromName("Backspace", false);
        default: break;
    }
    // Tab and the line ends are handled above, though they lie in this range too. Byte 3 gives 'a'
    // + 2, so Ctrl and c.
    if (byte >= 1 && byte <= 26) return browser::keyFromName(std::string(1, static_cast<char>('a' + byte - 1)), true);
    return browser::keyFromName(std::string(1, static_cast<char>(byte)), false);
}

// What has come on the keys' descriptor, waiting up to `ms` for it.
void takeKeys(int ms) {
    if (keysEnded) return;
    pollfd fd{keysIn, POLLIN, 0};
    const int ready = poll(&fd, 1, ms);
    if (ready < 0 && errno != EINTR) keysEnded = true;
    if (ready <= 0) return;
    unsigned char bytes[256];
    const ssize_t n = read(keysIn, bytes, sizeof bytes);
    // EINTR and EAGAIN leave the descriptor in use; n is then negative and the loop below does not
    // run.
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) keysEnded = true;
    for (ssize_t i = 0; i < n; ++i) {
        const browser::BrowserKey key = keyOfByte(bytes[i]);
        PlayerKey k;
        k.code = key.code;
        k.hold = key.hold;
        if (k.came()) keys.push_back(k);
    }
}

void endIfGone() {
    // Keys read before the input ended are still handed out first, but lost frames end the run
    // even with keys waiting.
    if (framesLost || (keysEnded && keys.empty())) throw RunEnded(EndReason::HangUp);
}

// A wait for ever is one as long as poll(2) takes, looked at again after.
constexpr int kLongestWaitMs = std::numeric_limits<int>::max();

void show(const Frame& frame) {
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        // An empty range, first at or past end, means the row is unchanged, unless the frame asks
        // for every cell.
        if (!frame.everyCell && frame.changes[r].first >= frame.changes[r].end) continue;
        const Cell* row = frame.cells.cells[r];
        out += std::to_string(r);
        out += ' ';
        for (int c = 0; c < kScreenCols; ++c) out += shownChar(row[c]);
        out += ' ';
        // Pair 3 is written as '3', or as 'd' in bold.
        for (int c = 0; c < kScreenCols; ++c)
            out += static_cast<char>((cellBold(row[c]) ? 'a' : '0') + cellPair(row[c]));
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
    // Bytes already waiting are taken even when the deadline has passed.
    takeKeys(0);
    for (;;) {
        if (!keys.empty()) {
            const PlayerKey key = keys.front();
            keys.pop_front();
            return key;
        }
        endIfGone();
        // Worked out afresh each round, so a poll cut short by a signal, or bytes that give no
        // key, do not lengthen the wait.
        const int ms = msUntil(until, kLongestWaitMs);
        if (ms == 0) return {};
        takeKeys(ms);
    }
}

bool sleep(Deadline until) {
    endIfGone();
    if (sleepsTakeNoTime) return false;
    // The keys wait for their read.
    for (int ms = msUntil(until, kLongestWaitMs); ms > 0; ms = msUntil(until, kLongestWaitMs)) poll(nullptr, 0, ms);
    return false;
}

void open(const OpenSettings&) {
    keys.clear();
    keysEnded = keysIn < 0;
    framesLost = framesOut < 0;
}

}  // namespace

// The header's extern declaration gives this constexpr object external linkage; without it the
// name would be local to this source.
constexpr Backend kBackend{
    .name = "text",
    .feed = {.viewerStepMs = 20},
    .takesChanges = true,
    .open = open,
    .show = show,
    .nextKey = nextKey,
    .sleep = sleep,
};

void configure(int framesFd, int keysFd, bool instant) {
    framesOut = framesFd;
    keysIn = keysFd;
    sleepsTakeNoTime = instant;
}

}  // namespace platform::text
