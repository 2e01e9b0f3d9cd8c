// SPDX-License-Identifier: Apache-2.0
// The series file: header, merged days 1950-2004, then the second satellite's days.
#pragma once

#include <cstdint>
#include <string>

#include "series/calendar.h"
#include "series/day_tables.h"
#include "series/site_days.h"

namespace ozone {

// One line of the series.
struct SeriesRow {
    std::int32_t year;
    std::int32_t month;
    std::int32_t day;
    std::int32_t jul;
    float o3_inter;
    std::int32_t o3_grid;
    std::int32_t index;     // 1 when a satellite value is shown, 0 for the model
    EstimateMethod method;  // how the o3_inter shown was made
};

// The merged values of a date in 1950-2004: each column takes the satellite value
// when it is above 100, the model value as it stands otherwise.
struct MergedDay {
    float o3_inter;
    std::int32_t o3_grid;
    std::int32_t index;
    EstimateMethod method;
};

// The merged values of the day in `slot` (day index slot + 1). Inline: every day of
// every site passes through it.
inline MergedDay merged_day(const DayTables& tables, std::size_t slot) {
    const float sat_inter = tables.sat.inter[slot];
    const std::int32_t sat_grid = tables.sat.grid[slot];
    // The two columns are chosen independently.
    const bool sat_inter_is_data = sat_inter > series_data_threshold;
    const bool sat_grid_is_data = sat_grid > series_data_threshold_grid;
    return {sat_inter_is_data ? sat_inter : tables.model.inter[slot], sat_grid_is_data ? sat_grid : tables.model.grid[slot],
            (sat_inter_is_data || sat_grid_is_data) ? 1 : 0, sat_inter_is_data ? tables.sat.method[slot] : tables.model.method[slot]};
}

// Whether a source's tables give both columns of the day in `slot`: where the
// satellite's do, the merge reads nothing of the model there.
inline bool gives_both_columns(const SourceTables& tables, std::size_t slot) {
    return tables.inter[slot] > series_data_threshold && tables.grid[slot] > series_data_threshold_grid;
}

// The merged row of a date in 1950-2004.
inline SeriesRow merged_row(const DayTables& tables, std::int32_t year, std::int32_t month, std::int32_t day) {
    const std::int32_t jul = julianday(year, month, day);
    const MergedDay merged = merged_day(tables, static_cast<std::size_t>(day_index(year, jul) - 1));
    return {year, month, day, jul, merged.o3_inter, merged.o3_grid, merged.index, merged.method};
}

inline constexpr std::int32_t last_merged_year = 2004;
// The merged dates are the day indices 1 to this one, one after another.
inline constexpr std::int32_t last_merged_day_index = day_index(last_merged_year, julianday(last_merged_year, 12, 31));

// Calls take(year, month, day) for every day from 1950-01-01 to 2004-12-31, in order.
template <typename Take>
void for_each_merged_date(Take take) {
    walk_calendar([&](std::int32_t year, std::int32_t month, std::int32_t day) {
        if (year > last_merged_year) return false;
        take(year, month, day);
        return true;
    });
}

// The appended row of a second-satellite day: values not above 100 shown as missing, index 1.
SeriesRow late_satellite_row(const SiteDay& day);

void write_series_header(OutputFile& series);
void write_series_row(OutputFile& series, const SeriesRow& row);

// Appends the row's line, without line end, as the series layout formats it: every
// row of every site passes through here, so the fields are written directly.
void append_series_line(std::string& line, const SeriesRow& row);

// A line is series_line_width characters; its first series_date_width hold the date
// fields, the same for every site's row of a date.
inline constexpr std::size_t series_line_width = 43;
inline constexpr std::size_t series_date_width = 19;
// Writes the value fields of the row's line, whose other columns after the date
// fields are blank.
void write_series_values(char* line, const SeriesRow& row);

// The nine header lines, then one merged line for every day 1950-01-01 to 2004-12-31.
void write_series(OutputFile& series, const DayTables& tables);

// One line per grid day of `satellite`, in file order, values not above 100 shown as
// missing, index 1. A day whose month is outside 1..12 is skipped with a warning.
void append_late_satellite(OutputFile& series, InputFile& satellite, const SiteEstimator& site, GridDay& buffer, const Warn& warn);

}  // namespace ozone
