// The panel that stands in the middle of the battlefield while the game is
// paused, with the keys that go on, show the help and quit.
#pragma once

namespace screens {

void drawPausePanel();

}  // namespace screens
