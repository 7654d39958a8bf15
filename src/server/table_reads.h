// How both stores read a table by key, so that a page costs its own rows
// whatever the table holds: each part of the table (each day of a day's
// table) from an index that holds it in order, first the rest of the wave
// the page starts in (after its key), then the waves below; the parts'
// pages merged into one. A page by number of a table whose games the
// store counts by waves (and by waves and day) starts in the wave and day
// its first row falls in, found from the counts, and skips only within
// that day of that wave.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/store.h"

namespace server {

struct TableReads {
    // A part's games of the key's waves that come after the key, in order.
    std::function<std::vector<GameRow>(const std::optional<std::string>& day, const TableKey& after, int limit)>
        restOfWave;
    // A part's games of fewer waves than `waves`, in order.
    std::function<std::vector<GameRow>(const std::optional<std::string>& day, int waves, int limit)> below;
    // The table's games counted by waves, as (waves, games), most waves
    // first, where the store keeps the counts of this table (all games);
    // left empty otherwise, and a page by number then reads the rows
    // before it.
    std::function<std::vector<std::pair<int, std::int64_t>>()> waveCounts;
    // And its games of `waves` counted by day, as (day, games), of days
    // after `after` ("" for all) that hold any, the earliest first, at
    // most `limit` days.
    std::function<std::vector<std::pair<std::string, std::int64_t>>(int waves, const std::string& after, int limit)>
        dayCounts;
};

// The page `query` asks for. Throws std::invalid_argument for days that
// are not dates or span more than kMaxTableDays.
std::vector<GameRow> readTable(const TableQuery& query, const TableReads& reads);

}  // namespace server
