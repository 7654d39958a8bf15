/*
 * Sets the key script and makes the reads that wait, each numbered one past the queue's clock
 * unless no key is due and it jumps ahead.
 */
#include "platform/script_reads.h"

#include <utility>

namespace platform {

void ScriptReads::setScript(std::vector<KeyEvent> events, bool fromStart) {
    const long clock = fromStart ? 0 : keys_.clock();
    keys_.setScript(std::move(events));
    keys_.advanceTo(clock);
    idlePasses_ = 0;
}

ScriptRead ScriptReads::readWaiting() {
    long read = keys_.clock() + 1;
    if (pastLast(read)) return {ScriptRead::Kind::PastLast};
    keys_.arriveUpTo(read);
    if (keys_.waiting() == 0) {
        if (keys_.spent()) return {ScriptRead::Kind::NoKeyCanCome};
        read = keys_.nextEventRead();  // nothing happens until the next key
        // The jump can pass the bound: with the clock at 4, a last read of 10 and the next event
        // at 12, read 5 passes the first check and 12 stops here.
        if (pastLast(read)) return {ScriptRead::Kind::PastLast};
        keys_.arriveUpTo(read);
    }
    keys_.advanceTo(read);
    const int key = keys_.take();
    if (watch_) watch_(ReadKind::Waiting, key);
    return {ScriptRead::Kind::Made, key};
}

}  // namespace platform
