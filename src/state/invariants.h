// What the rules guarantee of the game record between two ticks, as checks:
// the ranges of the selection, cursor, speed and counters; the counters that
// follow from the wave number; flags that hold 0 or 1; every standing tower on
// a lane cell, every enemy of the wave where its state allows it, every shot
// inside the battlefield; effect codes that can arise; no more enemies on the
// field than maxActive.
//
// Tests and the fuzzers run it after every tick. It holds at start-up and at
// the end of every tick; inside a tick some of it is briefly untrue (an enemy
// at column -1 before the breach pass, a worn-out producer before the death
// check).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "state/state.h"

// The invariants that `state` breaks, at most `limit` of them, each one line
// naming the field and its slot as the list of fields (state/fields.h) names
// them: "enemies[12].col is 40, not 0..39".
// Empty when every invariant holds.
std::vector<std::string> invariantViolations(const GameState& state, std::size_t limit = 1);

// The first broken invariant, or "" when every one holds.
std::string firstInvariantViolation(const GameState& state);
