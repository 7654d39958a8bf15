// The seam's calls as a table, for a program that chooses its backend when
// it starts instead of when it is linked (tenlanes: the terminal or a
// window). The simulator and the tests link the headless backend directly
// and never pass through the table.
#pragma once

#include <span>
#include <string_view>

#include "platform/terminal.h"

namespace platform {

struct SeamCalls {
    void (*initScreen)();
    void (*setNoDelay)(bool);
    void (*setKeypad)(bool);
    void (*noEcho)();
    void (*noNewlineTranslation)();
    void (*setCursorVisibility)(int);
    void (*startColour)();
    void (*initPair)(int, Colour, Colour);
    void (*closeScreen)();
    int (*readKey)();
    void (*flushInput)();
    void (*clearScreen)();
    void (*putCell)(int, int, Cell);
    void (*putCells)(int, int, std::span<const Cell>);
    void (*putText)(int, int, std::string_view);
    void (*refreshScreen)();
    void (*sleepMs)(int);
};

// From now on the seam's calls go to `calls`; chosen once, before
// initScreen. The table must live as long as the program.
void useSeamCalls(const SeamCalls& calls);

}  // namespace platform
