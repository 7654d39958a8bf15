// Where the games are kept, behind one small interface: an SQLite file for a
// server alone on its machine, PostgreSQL for several servers sharing one
// store. Both create and migrate their own schema (a version number in the
// store) and use prepared statements only. Every call blocks: the server
// makes them from threads of their own, never from the network's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct GameRow {
    std::int64_t id = 0;
    std::string name;
    int waves = 0;
    std::uint32_t seed = 0;
    std::string day;        // "YYYY-MM-DD", the UTC date it was submitted
    std::string submitted;  // "YYYY-MM-DDTHH:MM:SSZ"
};

struct NewGame {
    std::string name;
    std::string tokenHash;  // SHA-256 of the player's token
    std::string gameHash;   // the same game twice is one entry
    std::string recording;
    int waves = 0;
    std::uint32_t seed = 0;
    std::string day;
    std::string submitted;
};

struct AddResult {
    enum class Kind { Added, AlreadyStored, NameTaken };
    Kind kind = Kind::Added;
    GameRow game;           // Added, AlreadyStored
    std::int64_t place = 0;  // in the table of all games, from 1
};

// Which games a table shows, most waves first, then the earliest submitted.
struct TableQuery {
    std::optional<std::uint32_t> seed;
    // With a seed: only games submitted on these days (inclusive).
    std::optional<std::string> firstDay, lastDay;
    std::int64_t offset = 0;
    int limit = 50;
};

class Store {
public:
    virtual ~Store() = default;
    // The name is claimed by the first token that uses it; a game already
    // stored (the same game hash) stays the one entry it is.
    virtual AddResult addGame(const NewGame& game) = 0;
    virtual std::vector<GameRow> table(const TableQuery& query) = 0;
    virtual std::optional<GameRow> game(std::int64_t id) = 0;
    virtual std::optional<std::string> recording(std::int64_t id) = 0;
    virtual std::int64_t gameCount() = 0;
};

// Throws std::runtime_error with one line when the store cannot be opened.
std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& url, int connections);

}  // namespace server
