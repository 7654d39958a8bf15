// A game on a server watched in the page as it is played (/live/ID). The
// page's script (tenlanes-online.js) reads the server's stream with an
// EventSource and hands the program each line of the recording, the reads
// the player has made and the stream's end, through the functions below.
// The page runs the game and its scripts on one thread: they come only while
// the game gives the browser its turn (its waits, through Asyncify), never in
// the middle of its code, so the lines need no lock of their own.
#pragma once

#include <string>

#include "key_files/live_lines.h"

namespace web {

// The game's lines so far, read with the recording reader's own rules.
key_files::LiveLines& liveGame();
// Why the game stopped coming before its end, when it did; empty otherwise.
const std::string& liveProblem();

}  // namespace web
