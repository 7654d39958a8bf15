#include "platform/key_feed.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/key_codes.h"

namespace platform {
namespace {

// What a key of the player asks of the viewer: the pause key pauses and
// goes on like the game's build key; keys that are not the viewer's ask
// nothing.
ProgramKey viewerAnswer(const FedKey& key) {
    if (key.hold == ProgramKey::Pause && !key.byItself) return ProgramKey::GoOnOrPause;
    return key.hold == ProgramKey::None ? answerTo(kViewerAnswers, key.code) : ProgramKey::None;
}

}  // namespace

int KeyFeed::made(long number, int key) {
    readsMade_.store(number, std::memory_order_relaxed);
    if (key != kNoKey && observer_) observer_(number, key);
    return key;
}

// The next key or hold, however long it takes.
FedKey KeyFeed::waitForKey() {
    for (;;) {
        calls_.checkEnded();
        calls_.holdFirst();
        const FedKey key = calls_.nextKey(true);
        if (key.code != kNoKey || key.hold != ProgramKey::None) return key;
    }
}

// The help's pages over the picture, from the first: the help's keys turn
// them, and any other key (or one that cannot turn further) goes back. A
// hold that comes by itself changes nothing.
void KeyFeed::showHelp() {
    const std::vector<std::function<void()>>& pages = calls_.screens().helpPages;
    std::size_t page = 0;
    for (;;) {
        calls_.setOverlay(page < pages.size() ? pages[page] : std::function<void()>{});
        calls_.showPicture();
        const FedKey key = waitForKey();
        if (key.byItself) continue;
        const ProgramKey answer = key.hold == ProgramKey::None ? answerTo(kHelpAnswers, key.code) : ProgramKey::None;
        if (answer == ProgramKey::NextPage && page + 1 < pages.size()) {
            ++page;
        } else if (answer == ProgramKey::LastPage && page > 0) {
            --page;
        } else {
            return;
        }
    }
}

// Holds the game with the pause panel over the picture until the player
// goes on (the pause key) or quits (q); with `help`, the help stands first
// and goes back to the panel. A hold that comes by itself again changes
// nothing.
void KeyFeed::pauseGame(bool help) {
    calls_.holding(true);
    for (;;) {
        if (help) {
            showHelp();
            help = false;
            continue;
        }
        calls_.setOverlay(calls_.screens().paused);
        calls_.showPicture();
        const FedKey key = waitForKey();
        if (key.byItself) continue;
        if (key.hold == ProgramKey::Pause) {
            break;
        } else if (key.hold == ProgramKey::Help) {
            help = true;
        } else if (key.code == key::Quit) {
            calls_.setOverlay({});
            calls_.endRun(FeedEnd::Quit);
        }
    }
    calls_.holding(false);
    calls_.setOverlay({});
    calls_.showPicture();
}

// The player's key. A waiting read shows the message the game drew without
// a refresh, and waits for a key; a hold comes first, and a read that does
// not wait then gives no key.
int KeyFeed::playerRead(bool wait) {
    if (wait) calls_.showPicture();
    for (;;) {
        calls_.checkEnded();
        const FedKey key = calls_.nextKey(wait);
        if (key.hold != ProgramKey::None) {
            pauseGame(key.hold == ProgramKey::Help);
            if (!wait) return kNoKey;
            continue;
        }
        if (!wait || key.code != kNoKey) return key.code;
    }
}

// Catching up shows how far it has come, and answers q.
void KeyFeed::lookWhileCatchingUp() {
    using std::chrono::steady_clock;
    const long read = recording_.clock();
    const bool showAgain = settings_.catchUpShowEveryMs >= 0;
    const auto show = [&] {
        catchUpShownAt_ = steady_clock::now();
        calls_.showAlone([this, read] {
            if (calls_.screens().catchingUp) calls_.screens().catchingUp(read, handOverAfter_);
        });
    };
    if (!catchUpShown_) {
        catchUpShown_ = true;
        show();
        if (showAgain) return;
    } else if (read % settings_.catchUpLookEveryReads != 0 ||
               (showAgain &&
                steady_clock::now() - catchUpShownAt_ < std::chrono::milliseconds(settings_.catchUpShowEveryMs))) {
        return;
    }
    // The player may stop it: q ends the run as a quit.
    for (FedKey key = calls_.nextKey(false); key.came; key = calls_.nextKey(false))
        if (key.code == key::Quit) calls_.endRun(FeedEnd::Quit);
    if (showAgain) show();
}

// From here on the keys are the player's, and the picture is shown.
void KeyFeed::handOver() {
    input_ = Input::Player;
    calls_.dropTyped();  // keys pressed while catching up were not meant for this moment
    calls_.repaintPicture();
}

// Catching up: the recording's keys, no picture and no sleep, up to its last
// read, or to a waiting read it has no key for.
int KeyFeed::catchUpRead(bool wait) {
    lookWhileCatchingUp();
    if (recording_.clock() + 1 <= handOverAfter_) {
        if (!wait) {
            if (idlePasses_ >= kMaxIdlePlacementPasses && recording_.waitingFor(recording_.clock() + 1) == 0)
                calls_.endRun(FeedEnd::CannotCatchUp);
            const int key = recording_.readNow();
            if (key != kNoKey) idlePasses_ = 0;
            return made(recording_.clock(), key);
        }
        // A waiting read jumps to the recording's next key, which is never
        // past its end; with no key left it is the player's.
        int key = kNoKey;
        if (recording_.readWaiting(key)) return made(recording_.clock(), key);
    }
    handOver();
    return made(readsMade_.load() + 1, playerRead(wait));
}

void KeyFeed::viewerQuits() {
    if (settings_.viewerQuitShowsEnd) showEndOfRecording();
    calls_.endRun(FeedEnd::Quit);
}

// The viewer's keys: pause and go on, double and halve the pace, q stops;
// keys that are not the viewer's are dropped.
void KeyFeed::answerViewer() {
    for (FedKey key = calls_.nextKey(false); key.came; key = calls_.nextKey(false)) {
        if (key.byItself) continue;
        switch (viewerAnswer(key)) {
            case ProgramKey::GoOnOrPause: pauseWatching(); break;
            case ProgramKey::Faster: paceShift_ = std::min(paceShift_ + 1, kMaxPaceShift); break;
            case ProgramKey::Slower: paceShift_ = std::max(paceShift_ - 1, -kMaxPaceShift); break;
            case ProgramKey::Stop: viewerQuits(); break;
            default: break;
        }
    }
}

void KeyFeed::pauseWatching() {
    calls_.holding(true);
    calls_.setOverlay(calls_.screens().replayPaused);
    calls_.showPicture();
    for (;;) {
        const ProgramKey answer = viewerAnswer(waitForKey());
        if (answer == ProgramKey::GoOnOrPause) break;
        if (answer == ProgramKey::Stop) viewerQuits();
    }
    calls_.holding(false);
    calls_.setOverlay({});
    calls_.showPicture();
}

int KeyFeed::scaledMs(int ms) const { return paceShift_ >= 0 ? ms >> paceShift_ : ms << -paceShift_; }

void KeyFeed::sleepWatching(int ms) {
    if (settings_.viewerBeforeSleep) answerViewer();
    calls_.sleepInSteps(scaledMs(ms), [this] { answerViewer(); });
}

int KeyFeed::watchRead(bool wait) {
    if (lastRead_ >= 0 && recording_.clock() + 1 > lastRead_) showEndOfRecording();
    answerViewer();
    if (!wait) {
        const int key = recording_.readNow();
        return made(recording_.clock(), key);
    }
    // The message the game drew stands a moment before its recorded key.
    calls_.showPicture();
    sleepWatching(kMessageMs);
    int key = kNoKey;
    if (!recording_.readWaiting(key) || (lastRead_ >= 0 && recording_.clock() > lastRead_)) showEndOfRecording();
    return made(recording_.clock(), key);
}

int KeyFeed::readKey(bool wait) {
    calls_.checkEnded();
    switch (input_) {
        case Input::CatchingUp: return catchUpRead(wait);
        case Input::Watching:
            calls_.holdFirst();
            return watchRead(wait);
        case Input::Player: break;
    }
    calls_.holdFirst();
    return made(readsMade_.load() + 1, playerRead(wait));
}

void KeyFeed::flushInput() {
    if (input_ != Input::Player) {
        recording_.flush();  // the recording's keys, as the game drops the player's
        if (input_ == Input::CatchingUp) ++idlePasses_;
        return;
    }
    calls_.dropTyped();
}

void KeyFeed::sleepMs(int ms) {
    switch (input_) {
        case Input::CatchingUp: calls_.checkEnded(); return;
        case Input::Watching: sleepWatching(ms); return;
        case Input::Player: calls_.sleepInSteps(ms, {}); return;
    }
}

void KeyFeed::watchRecording(std::vector<KeyEvent> events, long lastRead) {
    recording_.setScript(std::move(events));
    lastRead_ = lastRead;
    paceShift_ = 0;
    input_ = Input::Watching;
}

void KeyFeed::catchUpWithRecording(std::vector<KeyEvent> events, long lastRead) {
    recording_.setScript(std::move(events));
    handOverAfter_ = lastRead >= 0 ? lastRead : recording_.lastEventRead();
    catchUpShown_ = false;
    idlePasses_ = 0;
    input_ = handOverAfter_ > 0 ? Input::CatchingUp : Input::Player;
}

void KeyFeed::showEndOfRecording() {
    ranOut_ = true;
    calls_.setOverlay(calls_.screens().endOfRecording);
    calls_.showPicture();
    waitForKey();
    calls_.setOverlay({});
    calls_.endAfterRecording();
    std::terminate();  // the backend's ending never returns
}

}  // namespace platform
