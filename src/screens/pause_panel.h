// The panel that stands in the middle of the battlefield while the game is
// paused, with the keys that go on, show the help and quit. A game shared on
// a server says under it, on the bottom row, where it is watched: at 80 x 25
// there is no hint line under the picture, and a paused player has time to
// read (and copy) the address.
#pragma once

#include <string>
#include <string_view>

namespace screens {

// `sharedAt`: where the game is watched as it is played (printable), or empty.
void drawPausePanel(std::string_view sharedAt = {});

// The bottom row's words for `sharedAt`: "Watch this game as it is played at
// ADDRESS", shorter where that does not fit the row, the address alone at
// the last; empty when even it does not fit (an address cut short is no
// address) or there is none.
std::string watchedAtLine(std::string_view sharedAt);

}  // namespace screens
