// Gamepad buttons as key codes, read through SDL2's joystick and game
// controller events. The ncurses backend asks here first on every key read
// and falls back to the terminal when no button key is waiting.
//
// A plain joystick's button b gives key b for b = 0, 2, 4, 6 and 8..17; its
// other buttons give nothing. A device that SDL knows as a game controller is
// read by what its buttons mean instead: the d-pad gives 0, 2, 4, 6 (up,
// left, down, right), A gives 13, B gives 9, Back gives 8, the left shoulder
// 11 and the right shoulder 10; a hat its mapping leaves out of the d-pad
// (which it maps to buttons) is the d-pad too.
#pragma once

union SDL_Event;

namespace platform::gamepad {

// Starts SDL's joystick and game-controller subsystems (no video), switches
// joystick events on and opens device 0. False when SDL cannot start; the
// game then simply gets no button keys.
bool start();

// Takes waiting SDL events one at a time; the first that gives a key ends the
// read and leaves later events waiting. kNoKey (-1) when no waiting event
// gives a key.
int readKey();

// For a program that reads SDL's events itself (the window): the key one
// event stands for, or kNoKey; pads that come and go are opened and closed
// on the way.
int keyOfEvent(const SDL_Event& event);

// What readKey gives for a game controller's Start button: not a key of the
// game, but the terminal's pause.
inline constexpr int kStartButton = -2;

// Discards every waiting SDL event.
void flush();

// Whether a pad is open: SDL reads pads only when its events are pumped, so
// a wait must wake now and then to look at them.
bool anyOpen();

// Closes the devices and shuts SDL down.
void stop();

}  // namespace platform::gamepad
