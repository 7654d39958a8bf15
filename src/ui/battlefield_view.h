// Drawing the battlefield's layers: terrain and help line, enemies, towers
// with their shots, and the placement cursor.
#pragma once

struct Tower;

void drawTerrain();
void drawEnemies();
// The death check, then every standing tower with its shots.
void drawTowers();
void drawTower(const Tower& tower);
void drawShots(const Tower& tower);
void drawCursor();
