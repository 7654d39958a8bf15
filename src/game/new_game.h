#pragma once

// A new game: counters, the first roster, an empty effect grid, the cursor
// home, every tower slot reset and the ten starting Arrow Towers. Start-up
// plays at delay 70, a restart after a defeat at 50.
void startNewGame(int delayMs);
