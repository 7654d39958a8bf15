// Ten Lanes in a terminal. Arguments are ignored; every run plays differently.
#include <ctime>

#include "game/main_loop.h"

int main() {
    runGame(static_cast<unsigned>(std::time(nullptr)));
    return 0;
}
