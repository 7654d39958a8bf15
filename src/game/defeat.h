// Losing the last life starts a new game in place.
#pragma once

#include <optional>

// When lives are gone: a new game, and "You Lost! You Lasted N waves." until
// a key. Returns how many waves the lost game lasted, when one was lost.
std::optional<int> checkDefeat();
