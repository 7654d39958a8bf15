// The game's key codes: what one key read gives the game. Every recording
// holds these numbers, so they never change. A read may also give any other
// code: the terminal's own small codes 0..17 pass through as they are (Tab 9,
// Ctrl-J 10, ...), and any other key arrives as a code the game ignores.
#pragma once

namespace platform::key {

enum Code : int {
    Up = 0,
    Left = 2,     // also the previous unit while picking
    Down = 4,
    Right = 6,    // also the next unit while picking
    Quit = 8,     // cancels a placement instead, with the price refunded
    Cancel = 9,   // a placement, with the price refunded
    Faster = 10,  // the pause per tick 5 ms shorter
    Slower = 11,  // the pause per tick 5 ms longer
    Build = 13,   // buy the picked unit; place it
};

// The codes the game's table runs to: a terminal's or a joystick's own codes
// up to here reach the game as they are.
inline constexpr int kLastTableCode = 17;

}  // namespace platform::key
