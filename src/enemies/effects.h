// Shots in flight and what their hits leave behind: flashes, freezing and
// explosions that shrink over several ticks.
#pragma once

struct Tower;

// Effect codes of the grid: 1..5 an explosion of that radius, counted down
// one per tick; 8 a freeze flash; 9 an impact flash.
inline constexpr int kFreezeFlash = 8;
inline constexpr int kImpactFlash = 9;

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
