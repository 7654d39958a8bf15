// Waves: the roster of each wave, its release at the gates, and the step to
// the next, larger wave.
#pragma once

struct Enemy;

// Generates slots 0..rosterSize-1 for the current wave, then clears the effect grid.
void buildRoster();
// A random lane row: 1, 3, ..., 19.
void pickLane(Enemy& enemy);
int countOnField();
int countCleared();
// Lets waiting enemies onto the field, in slot order, up to maxActive at once.
void releaseEnemies();
// When the whole roster is gone: reward, a larger next wave, producers worn.
void checkWaveCleared();
