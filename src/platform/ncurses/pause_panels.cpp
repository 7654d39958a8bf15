// The pause panel and the help, drawn over the picture on the terminal only:
// the game's picture stays as it was and comes back whole when play goes on.
#include <string>
#include <utility>
#include <vector>

#include "backend.h"  // the backend's own, not published
#include "platform/ncurses/session.h"
#include "platform/terminal.h"

namespace platform {
namespace {

std::vector<std::string> helpLines;

// A small box in the middle of the battlefield (rows 0..20, columns 0..39).
constexpr int kPanelTop = 7, kPanelLeft = 8, kPanelHeight = 7, kPanelWidth = 24;

void drawPausePanel() {
    backend::drawOverlayBox(kPanelTop, kPanelLeft, kPanelHeight, kPanelWidth);
    backend::putOverlayText(kPanelTop + 1, kPanelLeft + 9, "Paused", 0, true);
    backend::putOverlayText(kPanelTop + 3, kPanelLeft + 4, "p   go on", 0, false);
    backend::putOverlayText(kPanelTop + 4, kPanelLeft + 4, "?   help", 0, false);
    backend::putOverlayText(kPanelTop + 5, kPanelLeft + 4, "q   quit", 0, false);
}

// The whole screen, framed: at most 23 lines of 78 characters inside.
void drawHelp() {
    backend::drawOverlayBox(0, 0, kScreenRows, kScreenCols);
    for (std::size_t i = 0; i < helpLines.size() && i + 2 < kScreenRows; ++i) {
        const std::string line = helpLines[i].substr(0, kScreenCols - 2);
        backend::putOverlayText(static_cast<int>(i) + 1, 1, line.c_str(), 0, i == 0);
    }
}

}  // namespace

namespace backend {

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
        setOverlay(help ? drawHelp : drawPausePanel);
        showPicture();
        const PlayerKey key = waitForPlayerKey();
        if (help) {
            help = false;  // any key goes back to the panel
        } else if (key.pause == PauseKey::Pause) {
            break;
        } else if (key.pause == PauseKey::Help) {
            help = true;
        } else if (key.code == kQuitKey) {
            setOverlay({});
            throw session::RunEnded(session::EndReason::Quit);
        }
    }
    setOverlay({});
    showPicture();
}

}  // namespace backend

namespace session {

void setHelpLines(std::vector<std::string> lines) { helpLines = std::move(lines); }

}  // namespace session
}  // namespace platform
