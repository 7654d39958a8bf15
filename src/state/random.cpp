/*
 * Defines the game's one generator, replaced whole by each seeding.
 */
#include "state/random.h"

constinit RandomGenerator gameRandom = seededRandom(1);

void seedRandom(unsigned seed) { gameRandom = seededRandom(seed); }
