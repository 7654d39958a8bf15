#pragma once

// One picture from a blank screen: terrain and help line, status panel,
// build bar, enemies, then towers with their shots. Effects and the cursor
// go on top of it.
void drawPicture();
