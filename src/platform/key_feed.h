// The game's key reads as every backend with a player makes them: reads
// numbered 1, 2, 3, ... (as the headless backend numbers them, so that a
// recording replays the same anywhere), each key handed to an observer; the
// player's keys with the pause panel and the help; a recording watched at
// the game's pace, which the viewer steers; a recording caught up with at
// full speed before the player takes over where it ended.
//
// What differs between the terminal, the window and the page is only how
// a key arrives, how a picture is shown, how a wait sleeps and how a run
// ends: the backend hands those over as a table of calls (FeedCalls), and a
// few settings (FeedSettings) say where their ways part.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/key_script_queue.h"
#include "platform/program_keys.h"
#include "platform/program_screens.h"
#include "platform/terminal.h"

namespace platform {

// One key of the player, as the backend gives it: a code of the game, or a
// key that holds the game instead of reaching it (ProgramKey::Pause or
// Help). What a code means to the viewer or on the help is the feed's to
// say (program_keys.h), the same for every backend.
struct FedKey {
    int code = kNoKey;               // the game's code; kNoKey for none
    ProgramKey hold = ProgramKey::None;
    bool byItself = false;           // a hold nobody asked for (a lost focus): it never ends one
    bool came = false;               // something came, even what means nothing here (a resize)
};

// Why the backend is asked to end a run.
enum class FeedEnd {
    Quit,           // q on the pause panel, while watching, while catching up
    CannotCatchUp,  // kMaxIdlePlacementPasses placement passes in a row without a key
};

// What the backend does for the key reads. Each runs on the game's thread.
struct FeedCalls {
    // Ends the run (or does nothing) when something outside asks for it: a
    // signal, a terminal gone, a window closed.
    void (*checkEnded)();
    // Before a read: holds what the backend must hold first (the terminal
    // its too-small notice).
    void (*holdFirst)();
    // The player's next key; with `wait`, waiting one short step of the
    // backend's for it. Nothing came: `came` false.
    FedKey (*nextKey)(bool wait);
    // The program's screens as the program handed them to the backend.
    const ProgramScreens& (*screens)();
    // The picture, with the overlay over it when one is set.
    void (*showPicture)();
    // The same, every cell sent again: the player takes over.
    void (*repaintPicture)();
    // One of the program's screens over the picture; none when empty.
    void (*setOverlay)(std::function<void()> draw);
    // One of the program's screens alone on a blank screen.
    void (*showAlone)(const std::function<void()>& draw);
    // Sleeps `ms` in the backend's steps, calling `eachStep` (when set)
    // between them.
    void (*sleepInSteps)(int ms, const std::function<void()>& eachStep);
    // Drops every key the player typed and no read took.
    void (*dropTyped)();
    // A hold (the pause panel, a paused recording) begins or ends.
    void (*holding)(bool on);
    // Ends the run. May return only where the backend cannot end it here;
    // the key that asked is then taken as nothing.
    void (*endRun)(FeedEnd why);
    // The end-of-recording notice has been seen: ends the run, and never
    // returns.
    void (*endAfterRecording)();
};

struct FeedSettings {
    // q while watching: the end-of-recording notice first (the page), or
    // the run ends at once.
    bool viewerQuitShowsEnd = false;
    // Watching, a sleep answers the viewer before it takes its length from
    // the pace (the page), or only between its steps.
    bool viewerBeforeSleep = false;
    // Catching up, the player's keys are looked at (q stops) on every so
    // many reads...
    long catchUpLookEveryReads = 1;
    // ...and no sooner than this many ms after the progress was last shown,
    // which is then shown again; below 0, shown only once, and the keys are
    // looked at from the first read on.
    int catchUpShowEveryMs = -1;
};

// Watching: the message the game drew stands this long (at the viewer's
// pace) before its recorded key.
inline constexpr int kMessageMs = 1500;
// Watching: the pace goes at most this many doublings either way.
inline constexpr int kMaxPaceShift = 4;

class KeyFeed {
public:
    KeyFeed(const FeedCalls& calls, FeedSettings settings) : calls_(calls), settings_(settings) {}

    // The seam's calls. `wait`: the game's reads wait for a key.
    int readKey(bool wait);
    void flushInput();
    void sleepMs(int ms);

    using KeyObserver = std::function<void(long read, int code)>;
    void setKeyObserver(KeyObserver observer) { observer_ = std::move(observer); }
    // Safe in a signal handler.
    long readsMadeSoFar() const { return readsMade_.load(std::memory_order_relaxed); }

    // The game's keys come from a recording instead of the player.
    // `lastRead` is the recording's last read, or -1 when it does not say.
    //
    // Watching: each tick at the game's own pace, times what the viewer
    // sets; the viewer's keys only steer the playback (pause and go on,
    // double and halve the pace, q stops). After the last read, the last
    // picture stands with the program's end-of-recording notice until a key
    // (showEndOfRecording).
    void watchRecording(std::vector<KeyEvent> events, long lastRead);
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

private:
    enum class Input { Player, Watching, CatchingUp };

    int made(long number, int key);
    FedKey waitForKey();
    void pauseGame(bool help);
    void showHelp();
    int playerRead(bool wait);
    void lookWhileCatchingUp();
    void handOver();
    int catchUpRead(bool wait);
    void answerViewer();
    void pauseWatching();
    void viewerQuits();
    int scaledMs(int ms) const;
    void sleepWatching(int ms);
    int watchRead(bool wait);

    const FeedCalls& calls_;
    FeedSettings settings_;
    Input input_ = Input::Player;
    std::atomic<long> readsMade_{0};
    static_assert(std::atomic<long>::is_always_lock_free);
    KeyObserver observer_;
    KeyScriptQueue recording_;
    long lastRead_ = -1;      // watching: the recording's last read, -1 when it does not say
    long handOverAfter_ = 0;  // catching up: the last read that is the recording's
    bool ranOut_ = false;     // the watched recording came to its end
    int paceShift_ = 0;
    bool catchUpShown_ = false;
    std::chrono::steady_clock::time_point catchUpShownAt_;
    // Placement passes without a key in a row while catching up (every pass
    // flushes the keys): a recording whose next key lies far ahead would
    // otherwise keep the catch-up passing for hours.
    long idlePasses_ = 0;
};

}  // namespace platform
