// The game's six colour pairs, all on black, by what they draw. Pair 0 is
// never defined and keeps the default white on black: all text, towers and
// shots use it. Beside the record, so that every subsystem may draw in them.
#pragma once

inline constexpr int kPairWhite = 1;   // the blank, '[' and '=' of the lanes
inline constexpr int kPairRed = 2;     // lane cells; blast flashes
inline constexpr int kPairBlue = 3;    // placement cursor; hit flashes
inline constexpr int kPairGreen = 4;   // walls, enemies, panels
inline constexpr int kPairYellow = 5;  // the border rows
inline constexpr int kPairCyan = 6;    // frozen enemies
