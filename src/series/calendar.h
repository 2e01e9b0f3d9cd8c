// SPDX-License-Identifier: Apache-2.0
// Dates: day of year, day index since 1950-01-01, month lengths; inline, since
// every day of every site passes through them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ozone {

// Every fourth year, with no century exception: right for 1901-2099, which holds
// every date the program handles.
constexpr bool is_leap_year(std::int32_t year) { return year % 4 == 0; }
constexpr bool is_valid_month(std::int32_t month) { return month >= 1 && month <= 12; }

namespace calendar_tables {
inline constexpr std::array<std::int32_t, 12> days_before_normal = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
inline constexpr std::array<std::int32_t, 12> days_before_leap = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
inline constexpr std::array<std::int32_t, 12> month_days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::size_t month_slot(std::int32_t month) { return static_cast<std::size_t>(month - 1); }
}  // namespace calendar_tables

// Returns the day of the year (the series' jul column), under the name the series
// program gives it; `month` must be 1..12, `day` is not checked (April 31 is May 1).
constexpr std::int32_t julianday(std::int32_t year, std::int32_t month, std::int32_t day) {
    using namespace calendar_tables;
    const auto& days_before = is_leap_year(year) ? days_before_leap : days_before_normal;
    return days_before[month_slot(month)] + day;
}

// The first day of every series, day index 1, and of the dated outputs' time axis.
inline constexpr std::int32_t epoch_year = 1950;
inline constexpr const char* epoch_iso_date = "1950-01-01";

// Continuous day count: 1 for 1950-01-01. The division truncates toward zero, as
// the day count was defined.
constexpr std::int32_t day_index(std::int32_t year, std::int32_t jul) { return (year - epoch_year) * 365 + (year - (epoch_year - 1)) / 4 + jul; }

// Days in the month; `month` must be 1..12.
constexpr std::int32_t month_length(std::int32_t year, std::int32_t month) {
    using namespace calendar_tables;
    return (month == 2 && is_leap_year(year)) ? 29 : month_days[month_slot(month)];
}

// Whether the date is a day of the calendar: month 1-12, day 1 to the month's length.
// The one check of dates that every reader makes.
constexpr bool is_real_date(std::int32_t year, std::int32_t month, std::int32_t day) {
    return is_valid_month(month) && day >= 1 && day <= month_length(year, month);
}

// What keeps a date from being a day of the calendar: "no month 13", "no day 30 in
// February 2004"; empty for a real date.
inline std::string date_problem(std::int32_t year, std::int32_t month, std::int32_t day) {
    static constexpr std::array<const char*, 12> month_names = {"January", "February", "March",     "April",   "May",      "June",
                                                                "July",    "August",   "September", "October", "November", "December"};
    if (!is_valid_month(month)) return "no month " + std::to_string(month);
    if (is_real_date(year, month, day)) return {};
    return "no day " + std::to_string(day) + " in " + month_names[calendar_tables::month_slot(month)] + " " + std::to_string(year);
}

// Calls take(year, month, day) for every date from 1950-01-01 on, in order, for as
// long as it returns true.
template <typename Take>
void walk_calendar(Take take) {
    for (std::int32_t year = epoch_year;; ++year) {
        for (std::int32_t month = 1; month <= 12; ++month) {
            for (std::int32_t day = 1; day <= month_length(year, month); ++day) {
                if (!take(year, month, day)) return;
            }
        }
    }
}

// The ISO form of a date of years 1000-9999, month 1-12 and day 1-31, written digit
// by digit as its 10 characters at `at`: tables of every date of a series are made so.
inline void write_iso_date(char* at, std::int32_t year, std::int32_t month, std::int32_t day) {
    const auto digit = [](std::int32_t value) { return static_cast<char>('0' + value % 10); };
    at[0] = digit(year / 1000);
    at[1] = digit(year / 100);
    at[2] = digit(year / 10);
    at[3] = digit(year);
    at[4] = '-';
    at[5] = digit(month / 10);
    at[6] = digit(month);
    at[7] = '-';
    at[8] = digit(day / 10);
    at[9] = digit(day);
}

// The ISO form of a date, "1950-01-01"; fields out of range are shown as they are.
inline std::string iso_date(std::int32_t year, std::int32_t month, std::int32_t day) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

// The ISO form of the date of day index `index` (1 for 1950-01-01 on): found year by
// year, then month by month, without walking the days.
inline std::string iso_date_of_index(std::int32_t index) {
    std::int32_t year = epoch_year;
    for (std::int32_t length = is_leap_year(year) ? 366 : 365; index > length; length = is_leap_year(year) ? 366 : 365) {
        index -= length;
        ++year;
    }
    std::int32_t month = 1;
    while (index > month_length(year, month)) index -= month_length(year, month++);
    return iso_date(year, month, index);
}

}  // namespace ozone
