// Defining the game's colour pairs on the screen at start-up.
#pragma once

#include "state/colour_pairs.h"

// Defines pairs 1 to 6, in that order.
void initColourPairs();
