#include "platform/colourless_look.h"

namespace platform {

// The pairs by number, as the game defines them on black: this layer knows
// nothing of the game's names for them.
CellLook colourlessLook(Cell c) {
    CellLook look;
    if (cellChar(c) == ' ' || cellChar(c) == '\0') return look;
    look.bold = cellBold(c);
    switch (cellPair(c)) {
        case 2:  // red: the blast flashes
        case 3:  // blue: the cursor and the hit and freeze flashes
            look.reverse = true;
            break;
        case 4:  // green: enemies (bold), walls, dividers and panels
            look.dim = !look.bold;
            break;
        case 6:  // cyan: frozen enemies
            look.underline = true;
            break;
        default: break;  // white (0, 1) and the yellow border rows (5)
    }
    return look;
}

}  // namespace platform
