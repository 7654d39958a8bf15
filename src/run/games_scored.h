// Which game of a run scores, and how many waves: the one rule the local
// table, the page's table and the server's verdict all count by. A game
// lost scores when it is lost, the waves its message says it lasted; the
// game in play when the run ends scores its wave if its first wave had
// begun.
//
// A run can end while its last game is being lost: its lives were gone when
// the last tick played ended, and the run ended in the next tick, before
// that tick's defeat check or while its message waited for a key (the
// player quit there or closed the window, the recording ran out there).
// That tick never ends, so no afterTick hears of the loss, and the record
// may already hold the new game. The game being lost still scores the waves
// it lasted, and the new game, which has not begun, is left in play.
#pragma once

#include <optional>

#include "game/main_loop.h"

namespace run {

class GamesScored {
public:
    // After each tick played to its end (Hooks::afterTick): the waves of the
    // game lost in it, to be scored now, when one was.
    std::optional<int> afterTick(const TickResult& tick);

    // Between ticks, or once the run has ended (in a tick or after one):
    //
    // The waves the game the run ends with scores: the one being lost, or
    // the one in play if it had begun. None: it is a new game not begun.
    std::optional<int> lastGameScores() const;
    // The game left in play had begun its first wave: a run that ends here
    // can go on with it.
    bool gameInPlayBegan() const;
    // A game was lost in the run, one lost as it ended among them.
    bool lostAGame() const;
    // The waves of the last game lost, one lost as it ended among them.
    std::optional<int> lastLost() const;

private:
    // The defeat check of the tick the run ended in started the new game.
    bool restartedAtEnd() const;

    bool began_ = false;               // the game in play had begun its first wave
    std::optional<int> lost_;          // the last game lost in a tick played to its end
    bool livesGone_ = false;           // as the last tick played left the record
    int waveAtTickEnd_ = 0;            // likewise
};

}  // namespace run
