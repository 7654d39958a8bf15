// Losing the last life starts a new game in place.
#pragma once

// When lives are gone: a new game, and "You Lost! You Lasted N waves." until a key.
void checkDefeat();
