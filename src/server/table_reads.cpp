#include "server/table_reads.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "cli/daily_seed.h"

namespace server {
namespace {

// The days from the first to the last, or one part (no day) for a table
// of every day.
std::vector<std::optional<std::string>> partsOf(const TableQuery& q) {
    if (!q.firstDay) return {std::nullopt};
    const auto first = cli::parseDate(*q.firstDay);
    const auto last = cli::parseDate(q.lastDay ? *q.lastDay : *q.firstDay);
    if (!first || !last) throw std::invalid_argument("a table's days are not dates");
    const std::int64_t from = cli::daysSinceEpoch(*first), to = cli::daysSinceEpoch(*last);
    if (to < from || to - from >= kMaxTableDays) throw std::invalid_argument("a table's days are too many");
    std::vector<std::optional<std::string>> days;
    for (std::int64_t d = from; d <= to; ++d) days.emplace_back(cli::dateText(cli::dateOfDay(d)));
    return days;
}

// A page by number of a table of one part read from its counts: the wave
// row `offset` falls in, then the day within that wave (a game's day is
// the date its submitted time begins with, so a wave's games are in order
// of their days), the rows of that day before it skipped, then the page.
// Past the counted games, nothing. Nothing either (and the page is then
// read from the top) when a wave holds fewer games than counted, as it
// may for a moment while a game is taken away.
std::optional<std::vector<GameRow>> readCounted(const TableQuery& q, const TableReads& reads) {
    std::int64_t skipped = 0;
    for (const auto& [waves, games] : reads.waveCounts()) {
        if (games <= 0) continue;
        if (skipped + games <= q.offset) {
            skipped += games;
            continue;
        }
        std::int64_t within = q.offset - skipped;
        // Before the first game of the wave: no game is submitted at "",
        // and ids start at 1; or before the first of the day its row is in.
        TableKey from{waves, {}, 0};
        if (reads.dayCounts && within > 0) {
            // A few days at a time, as most pages need the first few.
            constexpr int kDaysRead = 32;
            std::string after;
            while (from.submitted.empty()) {
                const auto days = reads.dayCounts(waves, after, kDaysRead);
                for (const auto& [day, dayGames] : days) {
                    if (dayGames > within) {
                        from.submitted = day;
                        break;
                    }
                    within -= dayGames;
                }
                if (static_cast<int>(days.size()) < kDaysRead) break;
                after = days.back().first;
            }
            if (from.submitted.empty()) return std::nullopt;
        }
        const int wanted = static_cast<int>(std::min<std::int64_t>(within + q.limit, INT_MAX));
        auto rows = reads.restOfWave(std::nullopt, from, wanted);
        if (static_cast<std::int64_t>(rows.size()) <= within) return std::nullopt;
        rows.erase(rows.begin(), rows.begin() + within);
        if (static_cast<int>(rows.size()) < q.limit) {
            auto rest = reads.below(std::nullopt, waves, q.limit - static_cast<int>(rows.size()));
            rows.insert(rows.end(), rest.begin(), rest.end());
        }
        if (static_cast<int>(rows.size()) > q.limit) rows.resize(static_cast<std::size_t>(q.limit));
        return rows;
    }
    return std::vector<GameRow>{};
}

}  // namespace

TableKey keyOf(const GameRow& game) { return TableKey{game.waves, game.submitted, game.id}; }

bool ranksBefore(const TableKey& a, const TableKey& b) {
    if (a.waves != b.waves) return a.waves > b.waves;
    if (a.submitted != b.submitted) return a.submitted < b.submitted;
    return a.id < b.id;
}

std::vector<GameRow> readTable(const TableQuery& q, const TableReads& reads) {
    if (q.limit <= 0 || q.offset < 0) return {};
    if (q.offset > 0 && !q.after && !q.firstDay && reads.waveCounts)
        if (auto page = readCounted(q, reads)) return std::move(*page);
    const std::int64_t wanted64 = q.offset + q.limit;
    const int wanted = static_cast<int>(std::min<std::int64_t>(wanted64, INT_MAX));
    std::vector<GameRow> rows;
    for (const auto& day : partsOf(q)) {
        std::vector<GameRow> part;
        if (q.after) {
            part = reads.restOfWave(day, *q.after, wanted);
            if (static_cast<int>(part.size()) < wanted) {
                auto rest = reads.below(day, q.after->waves, wanted - static_cast<int>(part.size()));
                part.insert(part.end(), rest.begin(), rest.end());
            }
        } else {
            part = reads.below(day, INT_MAX, wanted);
        }
        rows.insert(rows.end(), part.begin(), part.end());
    }
    std::sort(rows.begin(), rows.end(),
              [](const GameRow& a, const GameRow& b) { return ranksBefore(keyOf(a), keyOf(b)); });
    if (static_cast<std::int64_t>(rows.size()) <= q.offset) return {};
    rows.erase(rows.begin(), rows.begin() + q.offset);
    if (static_cast<int>(rows.size()) > q.limit) rows.resize(static_cast<std::size_t>(q.limit));
    return rows;
}

}  // namespace server
