// A replayed game put in the table of games, as an upload's answer says it:
// the one way in, whether the recording came whole or line by line.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "protocol/server_defaults.h"

#include "server/store.h"
#include "server/verify.h"

namespace server {

// The storage budgets a day (protocol/server_defaults.h): 0 is no limit.
struct StorageLimits {
    int playerKibADay = protocol::kPlayerKibOption.byDefault;
    int addressKibADay = protocol::kAddressKibOption.byDefault;
};

// The budgets a game from this token (and address, when known) is stored within.
std::vector<StorageBudget> budgetsFor(const StorageLimits& limits, const std::string& tokenHash,
                                      const std::string& address);

struct GameEntry {
    // 201 a new game, 200 one already there (or the player's own that it
    // continues, whose entry it takes); 422 refused by its replay, 403 its
    // name belongs to another token, 409 it continues another player's game,
    // 429 it is past a storage budget (until `retryAfter` seconds from now).
    int status = 201;
    int retryAfter = 0;
    std::string json;     // stored: the game with its place and url, one JSON object
    std::int64_t id = 0;  // stored
    std::string reason;   // refused
    bool stored() const { return status == 200 || status == 201; }
};

// The game played, as the store tells games apart by it.
void describePlayed(NewGame& game, GamePlayed played);

// What is kept of `recording` is the lines its game needs (kept_recording.h).
// `claimedSince`: a game shared while it was played, since it began.
GameEntry enterGame(Store& store, const std::string& name, const std::string& tokenHash,
                    const std::string& recording, const Verdict& verdict, std::time_t now,
                    std::optional<std::string> claimedSince = std::nullopt,
                    std::vector<StorageBudget> budgets = {});

// A game as the tables' JSON gives it.
std::string gameJson(const GameRow& g);

// "YYYY-MM-DDTHH:MM:SSZ"
std::string utcTimestamp(std::time_t when);

}  // namespace server
