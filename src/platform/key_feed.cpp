#include "platform/key_feed.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/canvas.h"
#include "platform/front_ends.h"
#include "platform/input_ended.h"
#include "platform/key_codes.h"
#include "platform/program_keys.h"
#include "platform/run_ended.h"

namespace platform {
namespace {

// Not waiting at all.
constexpr Deadline kNow = Deadline::min();
constexpr Deadline kNever = Deadline::max();

// What a key of the player asks of the viewer: the pause key pauses and
// goes on like the game's build key; keys that are not the viewer's ask
// nothing.
ProgramKey viewerAnswer(const PlayerKey& key) {
    if (key.hold == ProgramKey::Pause && !key.byItself) return ProgramKey::GoOnOrPause;
    return key.hold == ProgramKey::None ? answerTo(kViewerAnswers, key.code) : ProgramKey::None;
}

Deadline after(int ms) { return Clock::now() + std::chrono::milliseconds(std::max(ms, 0)); }

const FeedSettings& settings() { return frontEnd().feed; }

// The program's catching-up screen alone: `read` of `last` reads played.
void showCatchingUp(long read, long last) {
    canvas::showAlone([read, last] {
        if (canvas::programScreens().catchingUp) canvas::programScreens().catchingUp(read, last);
    });
}

}  // namespace

// The player's next key from the front end, waiting until `until` at most.
// A new size is answered on the way: the picture again, or the too-small
// notice until it fits.
PlayerKey KeyFeed::next(Deadline until) {
    if (heldBack_.came()) return std::exchange(heldBack_, {});
    const Backend& backend = frontEnd();
    if (backend.nextKey == nullptr) return {};
    const PlayerKey key = backend.nextKey(until);
    if (key.resized) afterResize();
    return key;
}

// Every key typed and not read yet is dropped, but for a hold.
void KeyFeed::drop() {
    for (PlayerKey key = next(kNow); key.came() || key.resized; key = next(kNow))
        if (key.hold != ProgramKey::None && !heldBack_.came()) heldBack_ = key;
}

bool KeyFeed::fits() const {
    const Backend& backend = frontEnd();
    if (backend.size == nullptr) return true;
    const ScreenSize size = backend.size();
    return size.cols >= kScreenCols && size.rows >= backend.feed.fewestRows;
}

void KeyFeed::afterResize() {
    if (fits())
        canvas::repaint();
    else
        holdWhileTooSmall();
}

// No tick runs and no key reaches the game while the screen is too small
// for the picture: the size notice stands in its place. q quits from it;
// other keys are dropped.
void KeyFeed::holdWhileTooSmall() {
    if (fits()) return;
    const Backend& backend = frontEnd();
    const auto showNotice = [&backend] {
        const ScreenSize size = backend.size();
        const int needs = backend.feed.fewestRows;
        canvas::showAlone(
            [size, needs] {
                if (canvas::programScreens().tooSmall) canvas::programScreens().tooSmall(size.cols, size.rows, needs);
            },
            true);
    };
    showNotice();
    while (!fits()) {
        const PlayerKey key = backend.nextKey(kNever);
        if (key.code == key::Quit) endRun(EndReason::Quit);
        if (key.resized && !fits()) showNotice();
    }
    canvas::repaint();
}

// The next key or hold, however long it takes.
PlayerKey KeyFeed::waitForKey() {
    for (;;) {
        holdWhileTooSmall();
        const PlayerKey key = next(kNever);
        if (key.came()) return key;
    }
}

// The help's pages over the picture, from the first: the help's keys turn
// them, and any other key (or one that cannot turn further) goes back. A
// hold that comes by itself changes nothing.
void KeyFeed::showHelp() {
    const std::vector<std::function<void()>>& pages = canvas::programScreens().helpPages;
    std::size_t page = 0;
    setStatus(protocol::LiveStatus::Help);
    for (;;) {
        canvas::setOverlay(page < pages.size() ? pages[page] : std::function<void()>{});
        canvas::show();
        PlayerKey key = waitForKey();
        while (key.hold == ProgramKey::Back) key = waitForKey();  // the help stands as it is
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
// nothing. `away`: the hold came by itself (a lost focus, a hidden tab),
// and the player is taken for away until a key of theirs comes.
void KeyFeed::pauseGame(bool help, bool away) {
    const protocol::LiveStatus before = playerStatus();
    for (;;) {
        if (help) {
            showHelp();
            help = false;
            continue;
        }
        setStatus(away ? protocol::LiveStatus::Away : protocol::LiveStatus::Paused);
        canvas::setOverlay(canvas::programScreens().paused);
        canvas::show();
        PlayerKey key = waitForKey();
        // Back from away: the panel stands as it is, and the player is no
        // longer away but looking at it.
        for (; key.hold == ProgramKey::Back; key = waitForKey())
            if (std::exchange(away, false)) setStatus(protocol::LiveStatus::Paused);
        if (key.byItself) continue;
        away = false;
        if (key.hold == ProgramKey::Pause) {
            break;
        } else if (key.hold == ProgramKey::Help) {
            help = true;
        } else if (key.code == key::Quit) {
            canvas::setOverlay({});
            endRun(EndReason::Quit);
        }
    }
    setStatus(before);
    canvas::setOverlay({});
    canvas::show();
}

// The player's key. A waiting read shows the message the game drew without
// a refresh, and waits for a key; a hold comes first, and a read that does
// not wait then gives no key.
int KeyFeed::playerRead(bool wait) {
    if (wait) canvas::show();
    for (;;) {
        const PlayerKey key = next(wait ? kNever : kNow);
        if (key.hold == ProgramKey::Back) {  // back, but never held away: nothing to answer
            if (!wait) return kNoKey;
            continue;
        }
        if (key.hold != ProgramKey::None) {
            pauseGame(key.hold == ProgramKey::Help, key.byItself);
            if (!wait) return kNoKey;
            continue;
        }
        if (!wait || key.code != kNoKey) return key.code;
    }
}

// Catching up shows how far it has come, and answers q.
void KeyFeed::lookWhileCatchingUp() {
    using std::chrono::steady_clock;
    const long read = script_.clock();
    const FeedSettings& feed = settings();
    const bool showAgain = feed.catchUpShowEveryMs >= 0;
    const auto show = [&] {
        catchUpShownAt_ = steady_clock::now();
        showCatchingUp(read, script_.lastRead());
    };
    if (!catchUpShown_) {
        catchUpShown_ = true;
        show();
        if (showAgain) return;
    } else if (read % feed.catchUpLookEveryReads != 0 ||
               (showAgain &&
                steady_clock::now() - catchUpShownAt_ < std::chrono::milliseconds(feed.catchUpShowEveryMs))) {
        return;
    }
    // The player may stop it: q ends the run as a quit.
    for (PlayerKey key = next(kNow); key.came() || key.resized; key = next(kNow))
        if (key.code == key::Quit) endRun(EndReason::Quit);
    if (showAgain) show();
}

// From here on the keys are the player's, and the picture is shown.
void KeyFeed::handOver() {
    input_ = Input::Player;
    drop();  // keys pressed while catching up were not meant for this moment
    canvas::repaint();
}

// Catching up: the recording's keys, no picture and no sleep, up to its last
// read, or to a waiting read it has no key for.
int KeyFeed::catchUpRead(bool wait) {
    lookWhileCatchingUp();
    const ScriptRead read = wait ? script_.readWaiting() : script_.readNow(false);
    switch (read.kind) {
        case ScriptRead::Kind::Made: return made(script_.clock(), read.key);
        case ScriptRead::Kind::Idle: endRun(EndReason::CannotCatchUp);
        case ScriptRead::Kind::PastLast:
        case ScriptRead::Kind::NoKeyCanCome: break;
    }
    handOver();
    return made(readsMade_.load() + 1, playerRead(wait));
}

// The headless front end's reads: the script's, to its end.
int KeyFeed::scriptedRead(bool wait) {
    if (wait) canvas::show();
    const ScriptRead read = wait ? script_.readWaiting() : script_.readNow(true);
    switch (read.kind) {
        case ScriptRead::Kind::Made: return read.key;
        case ScriptRead::Kind::Idle: throw PlacementIdle{};
        case ScriptRead::Kind::PastLast:
        case ScriptRead::Kind::NoKeyCanCome: break;
    }
    throw InputExhausted{};
}

void KeyFeed::viewerQuits() {
    if (settings().viewerQuitShowsEnd) showEndOfRecording();
    endRun(EndReason::Quit);
}

// The viewer's keys: pause and go on, double and halve the pace, q stops;
// keys that are not the viewer's are dropped.
void KeyFeed::answerViewer() {
    for (PlayerKey key = next(kNow); key.came() || key.resized; key = next(kNow)) {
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
    shownSituation_ = {};  // the viewer's own notice stands in its place
    canvas::setOverlay(canvas::programScreens().replayPaused);
    canvas::show();
    for (;;) {
        const PlayerKey key = waitForKey();
        if (key.byItself) continue;
        const ProgramKey answer = viewerAnswer(key);
        if (answer == ProgramKey::GoOnOrPause) break;
        if (answer == ProgramKey::Stop) viewerQuits();
    }
    canvas::setOverlay({});
    canvas::show();
}

int KeyFeed::scaledMs(int ms) const { return paceShift_ >= 0 ? ms >> paceShift_ : ms << -paceShift_; }

// Sleeps `ms` in the front end's sleep, answering a new size on the way;
// with `eachStep`, in steps of `stepMs`, calling it after each: it ends the
// sleep early by returning false.
void KeyFeed::sleepFor(int ms, const std::function<bool()>& eachStep, int stepMs) {
    const Backend& backend = frontEnd();
    if (backend.sleep == nullptr) return;
    const Deadline deadline = after(ms);
    if (!eachStep) {
        while (backend.sleep(deadline)) afterResize();
        return;
    }
    // The steps are counted from the start, so that a slow step takes from
    // the next rather than making the sleep longer.
    const auto step = std::chrono::milliseconds(std::max(stepMs, 1));
    for (Deadline at = deadline - std::chrono::milliseconds(std::max(ms, 0)); at < deadline;) {
        at = std::min(deadline, at + step);
        if (backend.sleep(at)) afterResize();
        if (!eachStep()) break;
    }
    backend.sleep(kNow);  // even a sleep of 0 ms gives the front end its turn
}

void KeyFeed::sleepWatching(int ms) {
    if (settings().viewerBeforeSleep) answerViewer();
    if (live_ == nullptr) {
        sleepFor(scaledMs(ms), [this] { return answerViewer(), true; }, settings().viewerStepMs);
        return;
    }
    // A game as it is played: its clock is the player's reads. Behind them,
    // no sleep (the front end still has its turn); level with them, the
    // tick's sleep, which ends as soon as news shows the player further on.
    tickSleepMs_ = ms;
    sleepFor(notClose() ? 0 : ms, [this] {
        answerViewer();
        takeNews();
        showLiveNotice();
        return !notClose();
    }, kLiveLookMs);
}

// What the live recording has brought since the last read.
void KeyFeed::takeNews() {
    if (live_ == nullptr) return;
    const LiveRecording::News news = live_->take();
    recording_.append(news.keys);
    if (news.reads > knownReads_ || lastNewsAt_ == std::chrono::steady_clock::time_point{})
        lastNewsAt_ = std::chrono::steady_clock::now();
    knownReads_ = std::max(knownReads_, news.reads);
    situation_ = news.situation;
    if (news.lastRead >= 0) lastRead_ = news.lastRead;
    if (news.over && !liveOver_) {
        liveOver_ = true;
        // A recording broken off ends where the player was last known to be.
        if (lastRead_ < 0) lastRead_ = knownReads_;
    }
}

// The player has not made the next read yet: the picture stands, the
// viewer's keys are answered, and the news looked at again soon.
void KeyFeed::waitForPlayer() {
    showLiveNotice();
    showPicture();
    sleepFor(kLiveLookMs, [this] { return answerViewer(), true; }, kLiveLookMs);
    takeNews();
}

// What the player is doing, over the picture's bottom row while it is not
// simply playing, and the link's trouble: a game whose reads stand still
// while its player plays is late.
void KeyFeed::showLiveNotice() {
    if (live_ == nullptr) return;
    if (liveOver_) {
        // Nothing more is told of the player, and what was told goes: the
        // game's last pictures are its own, as its player saw them.
        canvas::setLiveSituation(std::nullopt);
        if (shownSituation_ != LiveSituation{}) {
            shownSituation_ = {};
            canvas::setOverlay({});
            canvas::show();
        }
        return;
    }
    LiveSituation now = situation_;
    const bool playing = now.status == protocol::LiveStatus::Playing || now.status == protocol::LiveStatus::Placing;
    if (now.link == LiveSituation::Link::Fine && playing && knownReads_ <= recording_.clock() &&
        std::chrono::steady_clock::now() - lastNewsAt_ > std::chrono::milliseconds(tickSleepMs_ + kLiveLateMs))
        now.link = LiveSituation::Link::Late;
    // The hint line under the picture tells it too, where there is room,
    // and goes on telling it while the viewer's own notice stands.
    canvas::setLiveSituation(now);
    if (now == shownSituation_) return;
    shownSituation_ = now;
    const auto& draw = canvas::programScreens().livePlayer;
    if (now == LiveSituation{} || !draw)
        canvas::setOverlay({});
    else
        canvas::setOverlay([draw, now] { draw(now); });
    canvas::show();
}

// Far behind: how far it has come, a few times a second. Catching up never
// sleeps, so the front end is given its turn then: a page's lines and keys
// come, and its picture is drawn, only while the game waits.
void KeyFeed::showLiveCatchUp() {
    using std::chrono::steady_clock;
    if (catchUpShown_ && steady_clock::now() - catchUpShownAt_ < std::chrono::milliseconds(250)) return;
    catchUpShown_ = true;
    catchUpShownAt_ = steady_clock::now();
    showCatchingUp(recording_.clock(), knownReads_);
    sleepFor(0, {}, 0);
    answerViewer();
}

int KeyFeed::watchRead(bool wait) {
    takeNews();
    showLiveNotice();
    while (live_ != nullptr && !liveOver_ && knownReads_ < recording_.clock() + 1) waitForPlayer();
    if (lastRead_ >= 0 && recording_.clock() + 1 > lastRead_) showEndOfRecording();
    answerViewer();
    if (!wait) {
        const int key = recording_.readNow();
        return made(recording_.clock(), key);
    }
    // The message the game drew stands a moment before its recorded key,
    // which a game as it is played may not have sent yet.
    if (!behind()) canvas::show();
    sleepWatching(kMessageMs);
    while (live_ != nullptr && !liveOver_ && recording_.waitingFor(recording_.clock() + 1) == 0 && recording_.spent())
        waitForPlayer();
    int key = kNoKey;
    if (!recording_.readWaiting(key) || (lastRead_ >= 0 && recording_.clock() > lastRead_)) showEndOfRecording();
    return made(recording_.clock(), key);
}

int KeyFeed::anyRead(bool wait) {
    switch (input_) {
        case Input::Scripted: return scriptedRead(wait);
        case Input::CatchingUp: return catchUpRead(wait);
        case Input::Watching:
            holdWhileTooSmall();
            return watchRead(wait);
        case Input::Player: break;
    }
    holdWhileTooSmall();
    // A tick's first read is the game's own; a later one that does not wait
    // is a placement pass, and one that waits is a message's.
    setStatus(wait ? protocol::LiveStatus::Waiting
                   : readsInTick_ > 0 ? protocol::LiveStatus::Placing : protocol::LiveStatus::Playing);
    return made(readsMade_.load() + 1, playerRead(wait));
}

void KeyFeed::flushInput() {
    switch (input_) {
        case Input::Scripted:
        case Input::CatchingUp: script_.flush(); return;  // the script's keys, as the game drops the player's
        case Input::Watching: recording_.flush(); return;
        case Input::Player: drop(); return;
    }
}

void KeyFeed::sleepWithPlayer(int ms) {
    switch (input_) {
        case Input::Scripted:
        case Input::CatchingUp: return;
        case Input::Watching: sleepWatching(ms); return;
        case Input::Player: sleepFor(ms, {}, 0); return;
    }
}

void KeyFeed::refreshWithPlayer() {
    if (input_ == Input::CatchingUp || !fits()) return;
    if (behind()) {
        wasBehind_ = true;
        showLiveCatchUp();
        return;
    }
    showPicture();
}

// The picture: every cell of it again after a catch-up that showed none.
void KeyFeed::showPicture() {
    if (std::exchange(wasBehind_, false))
        canvas::repaint();
    else
        canvas::show();
}

void KeyFeed::watchRecording(std::vector<KeyEvent> events, long lastRead) {
    recording_.setScript(std::move(events));
    live_ = nullptr;
    canvas::setLiveSituation(std::nullopt);
    lastRead_ = lastRead;
    paceShift_ = 0;
    input_ = Input::Watching;
}

void KeyFeed::watchLive(LiveRecording& live) {
    watchRecording({}, -1);
    live_ = &live;
    knownReads_ = 0;
    situation_ = {};
    shownSituation_ = {};
    lastNewsAt_ = {};
    liveOver_ = false;
    wasBehind_ = false;
    catchUpShown_ = false;
    takeNews();
}

void KeyFeed::awaitLive(const std::function<bool()>& arrived) {
    takeNews();
    while (live_ != nullptr && !liveOver_ && knownReads_ <= recording_.clock() && !arrived()) waitForPlayer();
}

void KeyFeed::catchUpWithRecording(std::vector<KeyEvent> events, long lastRead) {
    script_.setScript(std::move(events), true);
    script_.setLastRead(lastRead >= 0 ? lastRead : script_.lastEventRead());
    catchUpShown_ = false;
    input_ = script_.lastRead() > 0 ? Input::CatchingUp : Input::Player;
}

void KeyFeed::playScript(std::vector<KeyEvent> events) {
    script_.setScript(std::move(events), false);
    input_ = Input::Scripted;
}

void KeyFeed::showEndOfRecording() {
    ranOut_ = true;
    canvas::setOverlay(canvas::programScreens().endOfRecording);
    canvas::show();
    waitForKey();
    canvas::setOverlay({});
    endRun(EndReason::Quit);
}

void KeyFeed::reset() {
    input_ = Input::Player;
    readsMade_.store(0, std::memory_order_relaxed);
    readsObserved_.store(0, std::memory_order_relaxed);
    observer_ = {};
    heldBack_ = {};
    recording_ = KeyScriptQueue{};
    script_ = ScriptReads{};
    lastRead_ = -1;
    ranOut_ = false;
    paceShift_ = 0;
    catchUpShown_ = false;
    live_ = nullptr;
    knownReads_ = 0;
    liveOver_ = false;
    wasBehind_ = false;
    status_.store(protocol::LiveStatus::Playing);
    readsInTick_ = 0;
    situation_ = {};
    shownSituation_ = {};
    canvas::setLiveSituation(std::nullopt);
}

KeyFeed theKeyFeed;

}  // namespace platform
