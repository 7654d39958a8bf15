// Buying a unit: pay its price, then place it with the cursor in a paused game.
#pragma once

// Pays both costs when both stocks cover them; otherwise shows
// "Not Enough Resources!" until a key comes and pays nothing.
bool tryPurchase(int goldCost, int woodCost);
// What a placement pass does after acting on its key.
enum class PassEnd { GoOn, Last };
// Acts on one key of a placement pass (kNoKey: none): the cursor moved, the
// unit placed, or the purchase cancelled and refunded. No read, no drawing.
PassEnd actOnPlacementKey(int key);
// Whether the build key places the unit where the cursor stands.
bool canPlaceAtCursor();
// Placement mode: runs passes until the unit is placed or the purchase cancelled.
void runPlacement();
void refundSelected();
