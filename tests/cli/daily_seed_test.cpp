/*
 * Checks the way from a date's text to its seed: text becomes a date only if it is a real day from
 * 1970 on in exact form, dates and day numbers convert both ways, and a date gives a fixed seed.
 */
#include "cli/daily_seed.h"

#include <gtest/gtest.h>

namespace {

TEST(DailySeed, DatesReadAndWrittenAsTheyAre) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"1970-01-01", true},  {"2026-12-17", true},  {"2024-02-29", true},  {"2000-02-29", true},
        {"9999-12-31", true},  {"2023-02-29", false}, {"1900-02-29", false}, {"1969-12-31", false},
        {"2026-13-01", false}, {"2026-00-10", false}, {"2026-04-31", false}, {"2026-1-01", false},
        {"2026-01-01 ", false}, {"2026/01/01", false}, {"+026-01-01", false}, {"", false},
    };
    for (const Case& c : cases) {
        auto date = cli::parseDate(c.text);
        EXPECT_EQ(date.has_value(), c.valid) << c.text;
        if (date) {
            EXPECT_EQ(cli::dateText(*date), c.text);
        }
    }
}

TEST(DailySeed, DaysCountFromNewYear1970BothWays) {
    EXPECT_EQ(cli::daysSinceEpoch(*cli::parseDate("1970-01-01")), 0);
    EXPECT_EQ(cli::daysSinceEpoch(*cli::parseDate("2026-12-17")), 20804);
    // 9999-12-31 is day 2932896, so the loop stays within four-digit years.
    for (std::int64_t day = 0; day < 2932897; day += 97) {
        EXPECT_EQ(cli::daysSinceEpoch(cli::dateOfDay(day)), day);
    }
    // 20804 days of 86400 seconds make 1797465600, so this is the last second of that day and the
    // next line the second before it began.
    EXPECT_EQ(cli::dateText(cli::utcDate(1797465600 + 86399)), "2026-12-17");
    EXPECT_EQ(cli::dateText(cli::utcDate(1797465600 - 1)), "2026-12-16");
}

TEST(DailySeed, NeighbouringDaysGetUnrelatedSeedsThatNeverChange) {
    // The seeds are published: players compare games by them.
    EXPECT_EQ(cli::dailySeed(*cli::parseDate("1970-01-01")), 0xe220a839u);
    const auto a = cli::dailySeed(*cli::parseDate("2026-12-17"));
    const auto b = cli::dailySeed(*cli::parseDate("2026-12-18"));
    EXPECT_NE(a, b);
}

}  // namespace
