// The page's screens over a held game: the pause panel, and the notices at
// the end of a game or of a watched recording. They are drawn onto a copy of
// the picture, so the game's own picture comes back whole.
#pragma once

#include <string_view>

#include "platform/screen_cells.h"

namespace web {

// A small box in the middle of the battlefield: "Paused", p, ? and q.
void drawPausePanel(platform::ScreenCells& picture);
// One line in bold over the bottom row of the picture.
void drawBottomNotice(platform::ScreenCells& picture, std::string_view text);

}  // namespace web
