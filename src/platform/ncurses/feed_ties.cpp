/*
 * Packs a translated key for the feed, and ends a run by throwing RunEnded, so control leaves the
 * key read instead of returning to it.
 */
#include "platform/ncurses/feed_ties.h"

#include "platform/ncurses/session.h"

namespace platform::session {

FedKey fedKeyOf(int code, ProgramKey hold) {
    FedKey fed;
    fed.code = code;
    fed.hold = hold;
    fed.came = code != kNoKey || hold != ProgramKey::None;
    return fed;
}

void endFedRun(FeedEnd why) {
    throw RunEnded(why == FeedEnd::CannotCatchUp ? EndReason::CannotCatchUp : EndReason::Quit);
}

void endAfterRecording() { throw RunEnded(EndReason::Quit); }

}  // namespace platform::session
