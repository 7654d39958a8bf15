#include "platform/ncurses/feed_ties.h"

#include "platform/ncurses/session.h"

namespace platform::session {

FedKey fedKeyOf(int code, PauseKey pause, int raw) {
    FedKey fed;
    fed.code = code;
    fed.hold = pause == PauseKey::Pause ? Hold::Pause : pause == PauseKey::Help ? Hold::Help : Hold::None;
    fed.viewer = raw == ' '                ? ViewerKey::PauseOrGoOn
                 : raw == '+' || raw == '=' ? ViewerKey::Faster
                 : raw == '-' || raw == '_' ? ViewerKey::Slower
                                            : ViewerKey::None;
    fed.came = code != kNoKey || pause != PauseKey::None;
    return fed;
}

void endFedRun(FeedEnd why) {
    throw RunEnded(why == FeedEnd::CannotCatchUp ? EndReason::CannotCatchUp : EndReason::Quit);
}

void endAfterRecording() { throw RunEnded(EndReason::Quit); }

}  // namespace platform::session
