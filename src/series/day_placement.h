// SPDX-License-Identifier: Apache-2.0
// Where a grid day goes: a valid month, a slot in the day tables for the model and
// the first satellite, and for the second satellite a place in the dated outputs;
// a day that cannot be placed is skipped with a warning.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "grid/grid_day.h"
#include "series/calendar.h"

namespace ozone {

// Day indices 1 to 25000 have a slot in the day tables: 1950-01-01 to 2018-06-12.
inline constexpr std::int32_t day_capacity = 25000;

// The last day index that a dated output (NetCDF, CSV) can hold: 2099-12-31, the
// end of the span in which every fourth year is a leap year.
inline constexpr std::int32_t last_dated_day_index = day_index(2099, julianday(2099, 12, 31));

// The days a run keeps, by day index, both ends included: by default every day a
// dated output can hold.
struct DayPeriod {
    std::int32_t first = 1;
    std::int32_t last = last_dated_day_index;

    bool holds(std::int32_t index) const { return index >= first && index <= last; }
};

// What a file's days are used for, which decides the days that must be skipped.
enum class FileRole {
    day_tables,  // model and first satellite: stored by day index, 1 to day_capacity
    appended,    // second satellite: appended in file order, any year
};

// A grid day's date as the file gives it, with its day of year and day index.
struct PlacedDate : GridDate {
    std::int32_t jul;
    std::int32_t index;  // 1 for 1950-01-01
    bool in_calendar;    // a real date, not February 30 or April 31
};

// Why a grid day is skipped, or left out of the dated outputs.
namespace skip_reason {
inline constexpr std::string_view no_valid_month = "has no valid month; skipped";
inline constexpr std::string_view outside_day_tables = "lies outside 1950-01-01 to 2018-06-12; skipped";
inline constexpr std::string_view outside_dated_outputs = "lies outside 1950-01-01 to 2099-12-31; left out of the NetCDF and CSV outputs";
inline constexpr std::string_view not_in_calendar_appended = "is not a date of the calendar; its line is written as dated";
inline constexpr std::string_view not_in_calendar_dated = "is not a date of the calendar; left out of the NetCDF and CSV outputs";
inline constexpr std::string_view not_in_calendar_both =
    "is not a date of the calendar; its line is written as dated in the text series, and left out of the NetCDF and CSV outputs";
}  // namespace skip_reason

// The reason for a day of the day tables that is not a date of the calendar: its
// values stand on the day its day index counts to, as the day count places them.
std::string moved_day_reason(std::int32_t index);

// The warning line for a day of `file_name` dated `date`.
std::string skipped_day_warning(std::string_view file_name, const GridDate& date, std::string_view reason);

// The warning for a grid file that holds no grid day: it contributes nothing.
std::string no_grid_day_warning(std::string_view file_name);

// Places a grid day of a file in `role`, or gives nothing after warn(line) for a day
// without a valid month or, in the day tables, without a slot. An appended day beyond
// the dated span is placed: it stays in the text series, and the dated outputs leave
// it out. April 31 is placed on May 1, with a warning in the day tables; an appended
// day that is not a date of the calendar is the caller's to tell about.
template <typename Warn>
std::optional<PlacedDate> place_day(const GridDate& date, FileRole role, std::string_view file_name, Warn warn) {
    if (!is_valid_month(date.month)) {
        warn(skipped_day_warning(file_name, date, skip_reason::no_valid_month));
        return std::nullopt;
    }
    const std::int32_t jul = julianday(date.year, date.month, date.day);
    const std::int32_t index = day_index(date.year, jul);
    if (role == FileRole::day_tables && (index < 1 || index > day_capacity)) {
        warn(skipped_day_warning(file_name, date, skip_reason::outside_day_tables));
        return std::nullopt;
    }
    const bool in_calendar = is_real_date(date.year, date.month, date.day);
    if (role == FileRole::day_tables && !in_calendar) warn(skipped_day_warning(file_name, date, moved_day_reason(index)));
    return PlacedDate{date, jul, index, in_calendar};
}

}  // namespace ozone
