/*
 * Converts between calendar dates and day numbers, and mixes a day number into a seed. utcDate
 * goes from a time through dateOfDay to a date; dailySeed goes from a date through daysSinceEpoch
 * to splitMix64. A change to any step of that second path changes the seeds players share.
 */
#include "daily_seed.h"

#include <cstdio>

#include "whole_number.h"

namespace cli {

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int year, int month) {
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

// SplitMix64's output function: a well-mixed 64 bits from a counter, so that
// neighbouring days give unrelated seeds.
std::uint64_t splitMix64(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

}  // namespace

std::optional<Date> parseDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = parseWholeNumber(text.substr(0, 4), 9999);
    auto month = parseWholeNumber(text.substr(5, 2), 12);
    auto day = parseWholeNumber(text.substr(8, 2), 31);
    // parseWholeNumber allows 0, so the lower bounds are tested here, before monthLength uses
    // month - 1 as an index.
    if (!year || !month || !day || *year < 1970 || *month < 1 || *day < 1) return std::nullopt;
    Date date{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
    if (date.day > monthLength(date.year, date.month)) return std::nullopt;
    return date;
}

std::string dateText(Date date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Days from civil, after Howard Hinnant's public-domain algorithm.
std::int64_t daysSinceEpoch(Date date) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    const std::int64_t y = date.month <= 2 ? date.year - 1 : date.year;
    const std::int64_t era = y / 400;  // years from 1970 on: never negative
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t m = date.month;
    // March is month 0: 1 March gives day 0 and 1 April gives 155 / 5 = 31.
    const std::int64_t dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Date dateOfDay(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes the leap days out before dividing: the era's last day, 146096, becomes 146096 - 100 +
    // 4 - 1 = 145999, so year 399 and not 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return Date{year, month, day};
}

Date utcDate(std::time_t when) {
    std::int64_t days = static_cast<std::int64_t>(when) / 86400;
    // Division rounds toward zero, so -1 second gives day 0 with a negative remainder and must
    // step back to day -1. The next line then raises days before 1970 to 0.
    if (static_cast<std::int64_t>(when) % 86400 < 0) --days;
    if (days < 0) days = 0;
    return dateOfDay(days);
}

std::uint32_t dailySeed(Date date) {
    return static_cast<std::uint32_t>(splitMix64(static_cast<std::uint64_t>(daysSinceEpoch(date))) >> 32);
}

}  // namespace cli
