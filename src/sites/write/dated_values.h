// SPDX-License-Identifier: Apache-2.0
// A site's series by calendar date, for the outputs that hold one value per date.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "series/calendar.h"
#include "series/day_placement.h"
#include "series/series_file.h"
#include "sites/assemble/site_series_builder.h"
#include "sites/write/dated_cell.h"
#include "sites/write/dated_columns.h"
#include "sites/write/merged_placement.h"

namespace ozone {

// The day index a row stands on, or nothing for a row beyond 1950-01-01 to
// 2099-12-31 or on a date that is not in the calendar (February 30), which would
// stand on a real day's place.
inline std::optional<std::int32_t> dated_index(const SeriesRow& row) {
    const std::int32_t index = day_index(row.year, row.jul);
    if (index < 1 || index > last_dated_day_index) return std::nullopt;
    // Days 1-28 of a valid month are real: the calendar is asked about the others only.
    if (static_cast<std::uint32_t>(row.day - 1) >= 28u && !is_real_date(row.year, row.month, row.day)) return std::nullopt;
    return index;
}

// ISO dates ("1950-01-01") of the day indices 1 to `last_index`.
class IsoDates {
public:
    explicit IsoDates(std::int32_t last_index);
    static constexpr std::size_t date_length = 10;  // YYYY-MM-DD

    std::string_view of(std::int32_t index) const {
        return std::string_view(text_).substr(static_cast<std::size_t>(index - 1) * date_length, date_length);
    }

private:
    std::string text_;
};

// Whether the columns hold day index `index`.
inline bool holds_day(const DatedColumns& columns, std::int32_t index) {
    return index >= columns.first_index && static_cast<std::size_t>(index - columns.first_index) < columns.days;
}

// Puts values on the group's station `station` at day index `index`, one the columns
// hold, each where it counts as data and the fill value elsewhere.
inline void place_values(DatedColumns& columns, std::size_t station, std::int32_t index, float o3_inter, std::int32_t o3_grid, std::int32_t source,
                         EstimateMethod method) {
    const std::size_t at = station * columns.days + static_cast<std::size_t>(index - columns.first_index);
    const DatedCell cell = dated_cell(o3_inter, o3_grid, source, method);
    columns.o3_inter[at] = cell.has_o3_inter ? o3_inter : fill_o3_inter;
    columns.o3_grid[at] = cell.has_o3_grid ? static_cast<std::int16_t>(o3_grid) : fill_o3_grid;
    columns.source[at] = cell.has_source() ? cell.source : fill_byte;
    columns.method[at] = cell.has_method() ? cell.method : fill_byte;
}

// Puts a row of the group's station `station` on its date, when the time axis (to
// day index `last_index`) and the columns have it; a date given by several rows takes the
// last of them, and a date without row keeps the fill values. Inline: every row of
// every site passes through it.
inline void place_on_date(DatedColumns& columns, std::int32_t last_index, std::size_t station, const SeriesRow& row) {
    const std::optional<std::int32_t> index = dated_index(row);
    if (!index || *index > last_index || !holds_day(columns, *index)) return;
    place_values(columns, station, *index, row.o3_inter, row.o3_grid, row.index, row.method);
}

// Puts a site's series (all of it, or a band of its days that the columns hold) on
// the group's station `station`, as its rows would be placed one after another: the
// merged days straight from their tables (in vectors, the last few one by one), then
// the second satellite's rows.
inline void place_series(DatedColumns& columns, std::int32_t last_index, std::size_t station, const SiteSeries& series) {
    const std::int32_t columns_end = columns.first_index + static_cast<std::int32_t>(columns.days);
    const std::int32_t first = std::max(series.first_index, columns.first_index);
    const std::int32_t end = std::min({series.end_index, columns_end, last_merged_day_index + 1, last_index + 1});
    const auto placed = static_cast<std::int32_t>(place_merged_days_in_vectors(series.tables, first, end, columns, station));
    for (std::int32_t index = first + placed; index < end; ++index) {
        const MergedDay merged = merged_day(series.tables, static_cast<std::size_t>(index - 1));
        place_values(columns, station, index, merged.o3_inter, merged.o3_grid, merged.index, merged.method);
    }
    for (const SeriesRow& row : series.late_rows) place_on_date(columns, last_index, station, row);
}

}  // namespace ozone
