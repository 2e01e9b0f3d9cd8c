// SPDX-License-Identifier: Apache-2.0
// A site's series by calendar date, for the outputs that hold one value per date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "series/calendar.h"
#include "series/day_placement.h"
#include "series/series_file.h"
#include "sites/write/dated_cell.h"
#include "sites/write/dated_columns.h"

namespace ozone {

// The day index a row stands on, or nothing for a row beyond 1950-01-01 to
// 2099-12-31. April 31 stands on May 1, as in the day tables.
inline std::optional<std::int32_t> dated_index(const SeriesRow& row) {
    const std::int32_t index = day_index(row.year, row.jul);
    if (index < 1 || index > last_dated_day_index) return std::nullopt;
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

// Puts a row of the group's station `station` on its date, when the time axis (of
// `time_count` days) has it; a date given by several rows takes the last of them,
// and a date without row keeps the fill values. Inline: every row of every site
// passes through it.
inline void place_on_date(DatedColumns& columns, std::int32_t time_count, std::size_t station, const SeriesRow& row) {
    const std::optional<std::int32_t> index = dated_index(row);
    if (!index || *index > time_count) return;
    const std::size_t at = station * columns.days + static_cast<std::size_t>(*index - 1);
    const DatedCell cell = dated_cell(row);
    columns.o3_inter[at] = cell.has_o3_inter ? row.o3_inter : fill_o3_inter;
    columns.o3_grid[at] = cell.has_o3_grid ? static_cast<std::int16_t>(row.o3_grid) : fill_o3_grid;
    columns.source[at] = cell.has_source() ? cell.source : fill_byte;
    columns.method[at] = cell.has_method() ? cell.method : fill_byte;
}

}  // namespace ozone
