/*
 * Gives each of the six pair constants its foreground, all on a black ground, so drawing code can
 * pick a colour by constant alone.
 */
#include "ui/colours.h"

#include "platform/terminal.h"

void initColourPairs() {
    using platform::Colour;
    platform::initPair(kPairWhite, Colour::White, Colour::Black);
    platform::initPair(kPairRed, Colour::Red, Colour::Black);
    platform::initPair(kPairBlue, Colour::Blue, Colour::Black);
    platform::initPair(kPairGreen, Colour::Green, Colour::Black);
    platform::initPair(kPairYellow, Colour::Yellow, Colour::Black);
    platform::initPair(kPairCyan, Colour::Cyan, Colour::Black);
}
