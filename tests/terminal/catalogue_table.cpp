// catalogue_table: prints the unit catalogue, one unit a line, as
//   SYMBOL|NAME|GOLD|WOOD|HP|POWER|RELOAD
// so that the terminal tests can check the help on screen against the
// catalogue itself rather than against numbers of their own.
#include <cstdio>

#include "state/catalogue.h"

int main() {
    for (UnitType type = 0; type < kUnitTypes; ++type) {
        const UnitStats& u = kUnitStats[type];
        std::printf("%c|%s|%d|%d|%d|%d|%d\n", u.symbol, kUnitNameTexts[type], u.goldCost, u.woodCost, u.hp,
                    u.power, u.reloadTicks);
    }
    return 0;
}
