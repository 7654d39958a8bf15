// A replayed game put in the table of games, as an upload's answer says it:
// the one way in, whether the recording came whole or line by line.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "server/store.h"
#include "server/verify.h"

namespace server {

struct GameEntry {
    // 201 a new game, 200 one already there; 422 refused by its replay, 403
    // its name belongs to another token.
    int status = 201;
    std::string json;     // stored: the game with its place and url, one JSON object
    std::int64_t id = 0;  // stored
    std::string reason;   // refused
    bool stored() const { return status == 200 || status == 201; }
};

GameEntry enterGame(Store& store, const std::string& name, const std::string& tokenHash,
                    const std::string& recording, const Verdict& verdict, std::time_t now);

// A game as the tables' JSON gives it.
std::string gameJson(const GameRow& g);

// "YYYY-MM-DDTHH:MM:SSZ"
std::string utcTimestamp(std::time_t when);

}  // namespace server
