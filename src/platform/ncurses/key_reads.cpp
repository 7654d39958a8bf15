// Key reads and sleeps of the terminal backend, through the key feed every
// backend with a player shares: the player's keys, or a recording's, watched
// at the game's own pace (--replay) or caught up with at full speed and
// without pictures until the player takes over where it ended (--resume).
// What is the terminal's own: its keys (curses, the pad), the too-small
// notice held before every read, and a run ended by throwing RunEnded.
#include <utility>

#include "backend.h"  // the backend's own, not published
#include "platform/key_feed.h"
#include "platform/ncurses/feed_ties.h"
#include "platform/ncurses/session.h"
#include "platform/terminal.h"
#ifdef TENLANES_GAMEPAD
#include "platform/sdl/gamepad.h"
#endif

#define NCURSES_NOMACROS
#include <curses.h>

namespace platform {
namespace {

// A resize gives no key, but comes: the viewer's keys behind it are heard.
FedKey nextKey(bool wait) {
    const backend::PlayerKey key = backend::nextPlayerKey(wait ? backend::kWakeMs : 0);
    FedKey fed = session::fedKeyOf(key.code, key.hold);
    fed.came = fed.came || key.raw != ERR;
    return fed;
}

const ProgramScreens& screens() { return backend::screens; }
void showAlone(const std::function<void()>& draw) { backend::showAlone(draw, false); }

void dropTyped() {
    backend::dropTyped();
#ifdef TENLANES_GAMEPAD
    gamepad::flush();
#endif
}

void holding(bool) {}

constexpr FeedCalls kCalls{
    .checkEnded = backend::throwIfEnded,
    .holdFirst = backend::holdWhileTooSmall,
    .nextKey = nextKey,
    .screens = screens,
    .showPicture = backend::showPicture,
    .repaintPicture = backend::repaintAll,
    .setOverlay = backend::setOverlay,
    .showAlone = showAlone,
    .sleepInSteps = backend::sleepInSteps,
    .dropTyped = dropTyped,
    .holding = holding,
    .endRun = session::endFedRun,
    .endAfterRecording = session::endAfterRecording,
};

// Catching up shows how far it has come a few times a second, and answers
// q then; it looks at the clock and the keyboard every so many reads.
KeyFeed feed(kCalls, FeedSettings{.viewerQuitShowsEnd = false,
                                  .viewerBeforeSleep = false,
                                  .catchUpLookEveryReads = 4096,
                                  .catchUpShowEveryMs = 250});

}  // namespace

namespace backend {

bool catchingUp() { return feed.catchingUp(); }

}  // namespace backend

namespace terminal_seam {

int readKey() { return feed.readKey(!backend::readsDoNotWait()); }
void flushInput() { feed.flushInput(); }
void sleepMs(int ms) { feed.sleepMs(ms); }

}  // namespace terminal_seam

namespace session {

KeyFeed& keyFeed() { return feed; }

}  // namespace session
}  // namespace platform
