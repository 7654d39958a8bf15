// The game of the day: every player who plays on the same UTC date plays the
// same seed, and any program (the game offline, the server, the page) works
// it out from the date alone, with nothing to ask.
//
// The day's seed is the high 32 bits of SplitMix64's output for the number
// of days from 1970-01-01 to that date (the proleptic Gregorian calendar),
// so 1970-01-01 is day 0 and 2026-12-17 is day 20804.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct Date {
    int year = 1970;   // 1970 to 9999
    int month = 1;     // 1 to 12
    int day = 1;       // 1 to the month's length
};

// "YYYY-MM-DD", exactly ten characters, a real date from 1970-01-01 to
// 9999-12-31; anything else is nothing.
std::optional<Date> parseDate(std::string_view text);

std::string dateText(Date date);

// Days from 1970-01-01 to `date`.
std::int64_t daysSinceEpoch(Date date);

// The date `days` after 1970-01-01 (days from 0 to 2932896, 9999-12-31).
Date dateOfDay(std::int64_t days);

// The UTC date at `when`.
Date utcDate(std::time_t when);

std::uint32_t dailySeed(Date date);

}  // namespace cli
