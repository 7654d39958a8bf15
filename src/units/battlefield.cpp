/*
 * Holds the battlefield's two constant maps as text, one string per row. They differ only in the
 * lanes, where DefenderLayout has an 'A' at column 11 in place of a '.'.
 */
#include "units/battlefield.h"

// Each row holds 40 characters and the NUL that ends it; row 21 is all NULs.
#define BORDER "########################################"
#define DIVIDER "*-|-------------------------------------"
// The '.' cells run from column 3 to column 38, between the '[' and the '='.
#define LANE "* [....................................="
#define DEFENDED_LANE "* [........A...........................="

const MapTemplate TerrainMap = {
    BORDER, LANE, DIVIDER, LANE, DIVIDER, LANE, DIVIDER, LANE, DIVIDER, LANE, DIVIDER,
    LANE,   DIVIDER, LANE, DIVIDER, LANE, DIVIDER, LANE, DIVIDER, LANE, BORDER, "",
};

const MapTemplate DefenderLayout = {
    BORDER,        DEFENDED_LANE, DIVIDER, DEFENDED_LANE, DIVIDER, DEFENDED_LANE, DIVIDER,
    DEFENDED_LANE, DIVIDER,       DEFENDED_LANE, DIVIDER, DEFENDED_LANE, DIVIDER, DEFENDED_LANE,
    DIVIDER,       DEFENDED_LANE, DIVIDER, DEFENDED_LANE, DIVIDER, DEFENDED_LANE, BORDER, "",
};

#undef BORDER
#undef DIVIDER
#undef LANE
#undef DEFENDED_LANE
