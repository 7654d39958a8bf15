// What a page by number reads of its table: from the counts, at most its
// own games and those of one day of one wave before it, whatever the table
// holds; read over games kept in memory, every game a read gives counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "server/table_reads.h"

namespace {

using server::GameRow;
using server::TableKey;
using server::TableQuery;

struct Table {
    std::vector<GameRow> games;  // best first
    long long read = 0;          // games the reads gave

    server::TableReads reads(bool counted) {
        server::TableReads r;
        r.restOfWave = [this](const std::optional<std::string>&, const TableKey& after, int limit) {
            std::vector<GameRow> out;
            for (const auto& g : games)
                if (g.waves == after.waves && server::ranksBefore(after, server::keyOf(g)) &&
                    static_cast<int>(out.size()) < limit)
                    out.push_back(g);
            read += static_cast<long long>(out.size());
            return out;
        };
        r.below = [this](const std::optional<std::string>&, int waves, int limit) {
            std::vector<GameRow> out;
            for (const auto& g : games)
                if (g.waves < waves && static_cast<int>(out.size()) < limit) out.push_back(g);
            read += static_cast<long long>(out.size());
            return out;
        };
        if (!counted) return r;
        r.waveCounts = [this] {
            std::map<int, std::int64_t, std::greater<>> n;
            for (const auto& g : games) ++n[g.waves];
            return std::vector<std::pair<int, std::int64_t>>(n.begin(), n.end());
        };
        r.dayCounts = [this](int waves, const std::string& after, int limit) {
            std::map<std::string, std::int64_t> n;
            for (const auto& g : games)
                if (g.waves == waves && g.day > after) ++n[g.day];
            std::vector<std::pair<std::string, std::int64_t>> out(n.begin(), n.end());
            if (static_cast<int>(out.size()) > limit) out.resize(static_cast<std::size_t>(limit));
            return out;
        };
        return r;
    }
};

// WAVES waves of PER_DAY games on each of DAYS days, best first.
Table tableOf(int waves, int days, int perDay) {
    Table t;
    std::int64_t id = 0;
    for (int w = waves - 1; w >= 0; --w)
        for (int d = 0; d < days; ++d)
            for (int i = 0; i < perDay; ++i) {
                char day[24], submitted[40];
                std::snprintf(day, sizeof day, "2026-%02d-%02d", 1 + d / 28, 1 + d % 28);
                // Every game of a day at the same second: ties broken by id.
                std::snprintf(submitted, sizeof submitted, "%sT12:00:00Z", day);
                t.games.push_back(GameRow{++id, "p", w, 1, day, submitted});
            }
    std::sort(t.games.begin(), t.games.end(),
              [](const GameRow& a, const GameRow& b) { return server::ranksBefore(server::keyOf(a), server::keyOf(b)); });
    return t;
}

std::vector<std::int64_t> idsOf(const std::vector<GameRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& g : rows) ids.push_back(g.id);
    return ids;
}

TEST(TableReads, APageByNumberReadsItsGamesAndOneDayOfOneWaveBeforeThem) {
    struct Case {
        const char* what;
        int waves, days, perDay;
    };
    // Waves smaller than a page, one wave of many days (more than are
    // read of its counts at once), days larger than a page.
    const Case cases[] = {{"small waves", 40, 2, 7}, {"one wave of 90 days", 1, 90, 12}, {"large days", 3, 4, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table t = tableOf(c.waves, c.days, c.perDay);
        const auto total = static_cast<std::int64_t>(t.games.size());
        for (std::int64_t offset = 0; offset <= total + 50; offset += 50) {
            TableQuery q;
            q.offset = offset;
            q.limit = 50;
            const auto from = std::min(offset, total), to = std::min(offset + 50, total);
            t.read = 0;
            EXPECT_EQ(idsOf(server::readTable(q, t.reads(true))),
                      idsOf(std::vector<GameRow>(t.games.begin() + from, t.games.begin() + to)))
                << "offset " << offset;
            EXPECT_LE(t.read, c.perDay + 50) << "offset " << offset;
        }
    }
    // Without counts the page reads every game before it, as it always did.
    Table t = tableOf(1, 90, 12);
    TableQuery q;
    q.offset = 950;
    t.read = 0;
    EXPECT_EQ(server::readTable(q, t.reads(false)).size(), 50u);
    EXPECT_EQ(t.read, 1000);
}

}  // namespace
