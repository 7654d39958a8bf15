// The pause, held in the terminal: the program's pause panel or help over
// the picture, which stays as it was and comes back whole when play goes on.
#include "backend.h"  // the backend's own, not published
#include "platform/key_codes.h"
#include "platform/ncurses/session.h"
#include "platform/terminal.h"

namespace platform::backend {

PlayerKey waitForPlayerKey() {
    for (;;) {
        throwIfEnded();
        holdWhileTooSmall();
        const PlayerKey key = nextPlayerKey(kWakeMs);
        if (key.code != kNoKey || key.pause != PauseKey::None) return key;
    }
}

void pauseGame(bool help) {
    for (;;) {
        setOverlay(help ? screens.help : screens.paused);
        showPicture();
        const PlayerKey key = waitForPlayerKey();
        if (help) {
            help = false;  // any key goes back to the panel
        } else if (key.pause == PauseKey::Pause) {
            break;
        } else if (key.pause == PauseKey::Help) {
            help = true;
        } else if (key.code == key::Quit) {
            setOverlay({});
            throw session::RunEnded(session::EndReason::Quit);
        }
    }
    setOverlay({});
    showPicture();
}

}  // namespace platform::backend
