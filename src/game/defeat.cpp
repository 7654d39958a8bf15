#include "game/defeat.h"

#include <string>

#include "game/new_game.h"
#include "platform/terminal.h"
#include "state/state.h"
#include "ui/panels.h"

std::optional<int> checkDefeat() {
    if (game.lives > 0) return std::nullopt;
    const int waveReached = game.wave;
    // No enemy of the lost game may linger in the table, unseen but still
    // fired at and hit by blasts.
    for (Enemy& e : game.enemies) {
        e.inWave = 0;
        e.onField = 0;
    }
    game.waveStarted = 0;
    startNewGame(50);

    drawMessagePanel(33);
    printPanelLine(game.messagePanel, 1, 1, "You Lost! You Lasted", waveReached);
    // "waves." one blank after the number: column 40 for one digit, further
    // right for longer numbers, so the sentence never runs together.
    const int digits = static_cast<int>(std::to_string(waveReached).size());
    printPanelLine(game.messagePanel, 1, 23 + digits, "waves.", kNoValue);
    platform::waitForKey();
    return waveReached;
}
