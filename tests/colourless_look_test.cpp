// Without colour (NO_COLOR) the picture must still tell apart what colour
// tells apart: enemies from units and shots, frozen enemies from others,
// the cursor and the flashes from the terrain they stand on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/colourless_look.h"
#include "platform/terminal.h"
#include "state/colour_pairs.h"

namespace {

using platform::Cell;
using platform::cell;
using platform::colourlessLook;
using platform::colourPair;
using platform::kBold;

struct Drawn {
    const char* what;
    Cell cell;
};

// Every kind of cell the game draws on the battlefield and its panels, as
// it draws it.
const std::vector<Drawn> kDrawn = {
    {"enemy", cell('m', colourPair(kPairGreen) | kBold)},
    {"enemy o", cell('o', colourPair(kPairGreen) | kBold)},
    {"frozen enemy", cell('m', colourPair(kPairCyan) | kBold)},
    {"frozen enemy o", cell('o', colourPair(kPairCyan) | kBold)},
    {"unit", cell('M', 0)},
    {"unit O", cell('O', 0)},
    {"cannon shot", cell('o', 0)},
    {"arrow shot", cell('-', 0)},
    {"elf shot", cell('=', 0)},
    {"placement cursor", cell('X', colourPair(kPairBlue) | kBold)},
    {"hit flash", cell('*', colourPair(kPairBlue) | kBold)},
    {"freeze flash", cell('%', colourPair(kPairBlue) | kBold)},
    {"blast flash @", cell('@', colourPair(kPairRed))},
    {"blast flash #", cell('#', colourPair(kPairRed) | kBold)},
    {"border row", cell('#', colourPair(kPairYellow))},
    {"panel border", cell('#', colourPair(kPairGreen))},
    {"lane margin *", cell('*', colourPair(kPairGreen))},
    {"divider", cell('-', colourPair(kPairGreen))},
    {"divider |", cell('|', colourPair(kPairGreen))},
    {"gate", cell('=', colourPair(kPairWhite))},
    {"lane start", cell('[', colourPair(kPairWhite))},
};

// Colour shows white on black for pairs 0 and 1: cells that differ only
// there look alike in colour too.
bool whiteOnBlack(Cell c) { return platform::cellPair(c) <= kPairWhite && !platform::cellBold(c); }

TEST(ColourlessLook, CellsThatColourTellsApartStayApart) {
    for (const Drawn& a : kDrawn)
        for (const Drawn& b : kDrawn) {
            if (&a == &b || platform::cellChar(a.cell) != platform::cellChar(b.cell)) continue;
            if (whiteOnBlack(a.cell) && whiteOnBlack(b.cell)) continue;
            EXPECT_NE(colourlessLook(a.cell), colourlessLook(b.cell)) << a.what << " and " << b.what;
        }
}

// Letters are units when plain and enemies when not: a player reads that at
// a glance, whatever the letter.
TEST(ColourlessLook, EnemiesStandOutFromUnitsAndShots) {
    const platform::CellLook plain;
    for (const Drawn& d : kDrawn) {
        const std::string what = d.what;
        const bool enemy = what.find("enemy") != std::string::npos;
        const bool unitOrShot = what.find("unit") == 0 || what.find("shot") != std::string::npos;
        if (enemy) {
            EXPECT_TRUE(colourlessLook(d.cell).bold) << what;
        }
        if (unitOrShot) {
            EXPECT_EQ(colourlessLook(d.cell), plain) << what;
        }
    }
    EXPECT_TRUE(colourlessLook(cell('X', colourPair(kPairBlue) | kBold)).reverse) << "the cursor stands out";
}

// A blank shows no attribute in any colour: the lanes and the panels' insides
// stay empty black cells, not bars of reverse or lines of underline.
TEST(ColourlessLook, BlanksStayBlank) {
    for (int pair = 0; pair <= kPairCyan; ++pair)
        for (Cell bold : {Cell{0}, kBold}) {
            EXPECT_EQ(colourlessLook(cell(' ', colourPair(pair) | bold)), platform::CellLook{}) << "pair " << pair;
            EXPECT_EQ(colourlessLook(cell('\0', colourPair(pair) | bold)), platform::CellLook{}) << "pair " << pair;
        }
}

}  // namespace
