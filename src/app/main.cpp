// tenlanes: Ten Lanes in a terminal. The program on top of the game library
// and the ncurses backend. Arguments are ignored; every run plays differently.
#include <ctime>

#include "game/main_loop.h"

int main() {
    runGame(static_cast<unsigned>(std::time(nullptr)));
    return 0;
}
