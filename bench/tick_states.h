// Game states whose tick is worth measuring, each set up the same way every
// time so that a window of ticks from it always plays the same:
//
//   opening     the first wave of a new game, straight after start-up;
//   countdown   the 300 quiet ticks before the first wave;
//   midGame     wave 8 with 28 towers of every kind, the wave under way;
//   shotsFlying about 200 shots in flight down lanes where they hit nobody;
//   heaviest    200 Magic Wizards, 1000 enemies on the field and a fresh
//               radius-5 blast under every wizard's cell in every tick.
//
// A state is played for `window` ticks from its set-up and then set up
// again, so a measurement never drifts into some later game.
#pragma once

#include <span>
#include <string_view>

namespace ticks {

struct TickState {
    std::string_view name;
    int window;             // ticks played before the state is set up again
    void (*setUp)();        // the state, ready for its first measured tick
    void (*beforeTick)();   // work of the state's own before each tick, or nullptr
};

// Every state, in the order above.
std::span<const TickState> tickStates();
// The state of that name, or nullptr.
const TickState* findTickState(std::string_view name);

// One main-loop tick, as the program runs it.
void playTick();

}  // namespace ticks
