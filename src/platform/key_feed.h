// The game's key reads, made the same way for every front end: reads
// numbered 1, 2, 3, ... (so that a recording replays the same anywhere), each
// key handed to an observer; the player's keys with the pause panel and the
// help; a recording watched at the game's pace, which the viewer steers; a
// recording caught up with at full speed before the player takes over where
// it ended; or, for the headless front end, which has no player, a key
// script read to its end.
//
// What differs between the front ends is only how a key arrives, how a frame
// is shown, how a wait sleeps and how large the screen is: the front end in
// use (front_ends.h) does those, and a few settings (FeedSettings) say where
// their ways part. What the program shows of its own goes through the canvas.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/key_script_queue.h"
#include "platform/live_recording.h"
#include "platform/script_reads.h"
#include "platform/terminal.h"
#include "protocol/live_status.h"

namespace platform {

// Watching: the message the game drew stands this long (at the viewer's
// pace) before its recorded key.
inline constexpr int kMessageMs = 1500;
// Watching: the pace goes at most this many doublings either way.
inline constexpr int kMaxPaceShift = 4;
// Watching a game as it is played: further behind the player than this many
// reads (a few seconds of play), it catches up at full speed, with neither
// pictures nor sleeps, and then follows at the player's pace.
inline constexpr long kLiveBehindReads = 64;
// How often a watcher level with the player looks for news of its reads.
inline constexpr int kLiveLookMs = 10;
// Nearer than that it shows each read the player is known to have made as
// soon as it knows, with its pictures and without sleeps of its own, until
// it is this many reads behind the newest the player is known to have made:
// none. The player's reads are its clock, so it stands no further behind
// the player than the news of them, and level with them it sleeps the
// tick's sleep only until the next news comes.
inline constexpr long kLiveCloseReads = 0;
// Watching a game as it is played: the player's game is taken for late when
// no read has come for this long past the tick's own sleep, while the
// player is known to be playing.
inline constexpr int kLiveLateMs = 1500;

class KeyFeed {
public:
    // The seam's calls. `wait`: the game's read waits for a key. A script's
    // reads that do not wait, every tick's of the simulator, take the
    // shortest way.
    int readKey(bool wait) {
        if (input_ == Input::Scripted && !wait) {
            const ScriptRead read = script_.readNow(true);
            if (read.kind == ScriptRead::Kind::Made) return read.key;
        }
        return anyRead(wait);
    }
    void flushInput();
    void sleepMs(int ms) {
        if (input_ != Input::Scripted) sleepWithPlayer(ms);
    }
    // The picture the game drew, shown (refresh): while it fits, and not
    // while a recording catches up.
    void refresh() {
        if (input_ == Input::Scripted)
            canvas::show();
        else
            refreshWithPlayer();
    }
    // The run loop begins a tick: its first read is the tick's own, the
    // others in it (but a message's) are placement passes.
    void beginTick() {
        script_.beginTick();
        readsInTick_ = 0;
    }

    // What the player is doing, from any thread (a shared game tells its
    // spectators): playing, a message waiting, placing a unit, paused, the
    // help, or held by itself (away).
    protocol::LiveStatus playerStatus() const { return status_.load(std::memory_order_relaxed); }

    using KeyObserver = std::function<void(long read, int code)>;
    void setKeyObserver(KeyObserver observer) { observer_ = std::move(observer); }
    // Safe from another thread, and in a signal handler where ReadCount is
    // always lock-free (a program that reads it in one asserts so: a
    // processor without atomic instructions, ARMv5, makes its atomics
    // through calls). A script's reads (the headless front end's) are its
    // clock instead: scriptClock().
    using ReadCount = std::atomic<long>;
    long readsMadeSoFar() const { return readsMade_.load(std::memory_order_relaxed); }
    // The reads made whose key, if any, the observer has had: on another
    // thread, every read up to this one has its key line among the lines
    // the observer gave (what a game shared as it is played tells its
    // spectators). readsMadeSoFar() is counted first, so that a crash's end
    // line never comes before a key line written.
    long readsObservedSoFar() const { return readsObserved_.load(std::memory_order_acquire); }

    // The game's keys come from a recording instead of the player.
    // `lastRead` is the recording's last read, or -1 when it does not say.
    //
    // Watching: each tick at the game's own pace, times what the viewer
    // sets; the viewer's keys only steer the playback (pause and go on,
    // double and halve the pace, q stops). After the last read, the last
    // picture stands with the program's end-of-recording notice until a key
    // (showEndOfRecording).
    void watchRecording(std::vector<KeyEvent> events, long lastRead);
    // Watching a recording that comes as it is played: the same, but no read
    // is played before the player has made it, and while it is far behind
    // (kLiveBehindReads) it catches up at full speed, showing how far it has
    // come. Its end is the end line's read, or, when the recording breaks
    // off, the last read the player is known to have made.
    void watchLive(LiveRecording& live);
    // Watching a game as it is played: waits as for the player's next read
    // until `arrived` says what is waited for (a check line) has come, the
    // player has gone past the read the game stands at, or nothing more can
    // come.
    void awaitLive(const std::function<bool()>& arrived);
    // Catching up: the recording's keys at full speed with no picture shown
    // and no sleep, up to its last read (without one, the last key's read);
    // then the player takes over, and sees the picture of that moment.
    void catchUpWithRecording(std::vector<KeyEvent> events, long lastRead);
    // The last picture with the end-of-recording notice over it until a key;
    // then the run ends as if quit.
    [[noreturn]] void showEndOfRecording();
    // Whether the watched recording came to its end (rather than the viewer
    // stopping it).
    bool recordingRanOut() const { return ranOut_; }
    // Nothing is shown while a recording catches up.
    bool catchingUp() const { return input_ == Input::CatchingUp; }
    // Watching: the game's pace times 2^paceShift.
    int paceShift() const { return paceShift_; }

    // The headless front end's input: the reads come from `events` (the
    // clock goes on from where it stands), a read that can come to no key
    // throws InputExhausted, and a placement pass beyond the idle bound
    // PlacementIdle. Every picture shown, at each refresh and each waiting
    // read, goes to the front end. No observer hears these keys: the script
    // has them already.
    void playScript(std::vector<KeyEvent> events);
    // No read after `read` is made: the one that would be throws
    // InputExhausted. A recording's end line sets it.
    void setLastRead(long read) { script_.setLastRead(read); }
    // A key of the script's that is waiting right now.
    void pushKey(int code) { script_.push(code); }
    // Every read the script's reads make, heard before the game acts on
    // its key (what a server's replay learns of the game played).
    void watchScriptReads(ReadWatch watch) { script_.setWatch(std::move(watch)); }
    int waitingKeys() const { return script_.waiting(); }
    long scriptClock() const { return script_.clock(); }

    // As new: the player's keys, no observer, no read made.
    void reset();

private:
    enum class Input { Player, Watching, CatchingUp, Scripted };

    int made(long number, int key) {
        ++readsInTick_;
        readsMade_.store(number, std::memory_order_relaxed);
        if (key != kNoKey && observer_) observer_(number, key);
        readsObserved_.store(number, std::memory_order_release);
        return key;
    }
    int anyRead(bool wait);
    void refreshWithPlayer();
    void sleepWithPlayer(int ms);
    PlayerKey next(Deadline until);
    void drop();
    bool fits() const;
    void afterResize();
    void holdWhileTooSmall();
    PlayerKey waitForKey();
    void pauseGame(bool help, bool away);
    void setStatus(protocol::LiveStatus status) { status_.store(status, std::memory_order_relaxed); }
    void showLiveNotice();
    void showHelp();
    int playerRead(bool wait);
    void lookWhileCatchingUp();
    void handOver();
    int catchUpRead(bool wait);
    int scriptedRead(bool wait);
    void answerViewer();
    void pauseWatching();
    void viewerQuits();
    int scaledMs(int ms) const;
    void sleepFor(int ms, const std::function<bool()>& eachStep, int stepMs);
    void sleepWatching(int ms);
    int watchRead(bool wait);
    void takeNews();
    bool behind() const { return live_ != nullptr && knownReads_ - recording_.clock() > kLiveBehindReads; }
    bool notClose() const { return live_ != nullptr && knownReads_ - recording_.clock() > kLiveCloseReads; }
    void waitForPlayer();
    void showLiveCatchUp();
    void showPicture();

    Input input_ = Input::Player;
    ReadCount readsMade_{0};
    ReadCount readsObserved_{0};
    std::atomic<protocol::LiveStatus> status_{protocol::LiveStatus::Playing};
    long readsInTick_ = 0;  // the reads made since the tick began
    KeyObserver observer_;
    // A key that holds the game survives the drop of what was typed: the
    // player asked to hold it, or the focus went.
    PlayerKey heldBack_;
    // The recording watched, and the script caught up with or played.
    KeyScriptQueue recording_;
    ScriptReads script_;
    long lastRead_ = -1;      // watching: the recording's last read, -1 when it does not say
    bool ranOut_ = false;     // the watched recording came to its end
    int paceShift_ = 0;
    bool catchUpShown_ = false;
    std::chrono::steady_clock::time_point catchUpShownAt_;
    // Watching a game as it is played.
    LiveRecording* live_ = nullptr;
    long knownReads_ = 0;     // the reads the player is known to have made
    bool liveOver_ = false;   // nothing more will come
    bool wasBehind_ = false;  // the last pictures were not shown
    LiveSituation situation_;       // what the news last said of the player and the link
    LiveSituation shownSituation_;  // what the notice over the picture says of them  // what the notice over the picture says of the player
    std::chrono::steady_clock::time_point lastNewsAt_{};  // when the player's reads last moved
    int tickSleepMs_ = 0;     // the tick's own sleep, as the game last asked for it
};

// The key feed of the front end in use: one for the program, as the
// canvas is.
extern KeyFeed theKeyFeed;
inline KeyFeed& keyFeed() { return theKeyFeed; }

}  // namespace platform
