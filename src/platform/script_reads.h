// The game's reads made from a key script instead of a player: the headless
// front end's input (tests, the simulator, the server's replays), and a
// recording caught up with before the player takes over. One set of rules
// for both, so that a recording plays the same in tenlanes-sim as in the
// terminal that resumes it:
//   - reads are numbered 1, 2, 3, ..., and a script event (READ, CODE) makes
//     CODE arrive just before read READ;
//   - a read that waits, with no key due, jumps to the next event's read;
//   - a placement pass (a read that does not wait, other than a tick's
//     first) passes on until a key: after kMaxIdlePlacementPasses of them in
//     a row without one, the next one that finds none is Idle: no player
//     waits that long.
#pragma once

#include <functional>
#include <vector>

#include "platform/key_script_queue.h"

namespace platform {

struct ScriptRead {
    enum class Kind {
        Made,          // the read is made; `key` is what it found, or kNoKey
        PastLast,      // the read would come after the last one the script has
        NoKeyCanCome,  // a read that needs a key, with none left to come
        Idle,          // a placement pass beyond the idle bound
    };
    Kind kind = Kind::Made;
    int key = -1;
};

// What a read made from a script was: a tick's first read, a placement
// pass's, or a read that waited for a key (a message's).
enum class ReadKind { Tick, Pass, Waiting };
// Hears every read made, in order, with the key it found (kNoKey for none),
// before the game acts on it.
using ReadWatch = std::function<void(ReadKind kind, int key)>;

class ScriptReads {
public:
    // The clock goes on from where it stands (a script set again continues
    // the reads), unless `fromStart`.
    void setScript(std::vector<KeyEvent> events, bool fromStart);
    // No read after `read` is made (-1: none set).
    void setLastRead(long read) { lastRead_ = read; }
    long lastRead() const { return lastRead_; }
    // The next main-loop tick begins: its first read is the tick's own.
    void beginTick() { tickReadPending_ = true; }

    // A read that does not wait. `needsKeyWhenSpent`: a placement pass with
    // no key left to come is NoKeyCanCome (the simulator's run ends there)
    // rather than a read without a key (a recording caught up with owns its
    // reads up to its last).
    ScriptRead readNow(bool needsKeyWhenSpent) {
        const bool placementPass = !tickReadPending_;
        tickReadPending_ = false;
        const long read = keys_.clock() + 1;
        if (pastLast(read)) return {ScriptRead::Kind::PastLast};
        keys_.arriveUpTo(read);
        if (placementPass && keys_.waiting() == 0) {
            if (needsKeyWhenSpent && keys_.spent()) return {ScriptRead::Kind::NoKeyCanCome};
            if (idlePasses_ >= kMaxIdlePlacementPasses) return {ScriptRead::Kind::Idle};
            ++idlePasses_;
        } else if (placementPass) {
            idlePasses_ = 0;
        }
        keys_.advanceTo(read);
        const int key = keys_.take();
        if (watch_) watch_(placementPass ? ReadKind::Pass : ReadKind::Tick, key);
        return {ScriptRead::Kind::Made, key};
    }
    // A read that waits for a key.
    ScriptRead readWaiting();
    // Drops the keys waiting, as the game's flush drops the player's.
    void flush() { keys_.flush(); }
    void setWatch(ReadWatch watch) { watch_ = std::move(watch); }

    long clock() const { return keys_.clock(); }
    long lastEventRead() const { return keys_.lastEventRead(); }
    void push(int code) { keys_.push(code); }
    int waiting() const { return keys_.waiting(); }

private:
    bool pastLast(long read) const { return lastRead_ >= 0 && read > lastRead_; }

    KeyScriptQueue keys_;
    long lastRead_ = -1;
    long idlePasses_ = 0;  // placement passes in a row without a key
    bool tickReadPending_ = false;
    ReadWatch watch_;
};

}  // namespace platform
