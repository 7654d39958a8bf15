// Shots in flight and what their hits leave behind: flashes, freezing and
// explosions that shrink over several ticks.
#pragma once

struct Tower;


// The grid's effect codes (kFreezeFlash, kImpactFlash, ...) are the
// catalogue's, where each kind names what its hits leave.
#include "state/catalogue.h"

// Moves and resolves every active shot of one standing tower.
void moveShots(Tower& tower);
// The pass over the effect grid: flashes and explosions.
void updateEffects();
// An explosion centred on a cell of the effect grid: every cell of rows 0..19
// and columns 0..39 within the radius flashes, with one draw each, and every
// enemy on the field loses `damage` for each of those cells within the radius
// of it too.
void areaDamage(int row, int col, int radius, int damage);
int distanceSquared(int row1, int col1, int row2, int col2);
int withinRadius(int row1, int col1, int row2, int col2, int radius);
