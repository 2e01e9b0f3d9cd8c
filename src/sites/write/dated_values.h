// SPDX-License-Identifier: Apache-2.0
// A site's series by calendar date, for the outputs that hold one value per date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/data_thresholds.h"
#include "series/calendar.h"
#include "series/series_file.h"
#include "sites/read/grid_days.h"
#include "sites/read/point_days.h"

namespace ozone {

// The day index a row stands on, or nothing for a row beyond 1950-01-01 to
// 2099-12-31. April 31 stands on May 1, as in the day tables.
inline std::optional<std::int32_t> dated_index(const SeriesRow& row) {
    const std::int32_t index = day_index(row.year, row.jul);
    if (index < 1 || index > last_dated_day_index) return std::nullopt;
    return index;
}

// The days of the time axis: from 1950-01-01 to the last merged day, or to the last
// second-satellite day within the dated span when that is later.
std::int32_t dated_time_count(const GridDays& days);

// ISO dates ("1950-01-01") of the day indices 1 to `last_index`.
class IsoDates {
public:
    explicit IsoDates(std::int32_t last_index);
    std::string_view of(std::int32_t index) const {
        return std::string_view(text_).substr(static_cast<std::size_t>(index - 1) * date_length, date_length);
    }

private:
    static constexpr std::size_t date_length = 10;
    std::string text_;
};

inline constexpr float fill_o3_inter = 9.96921e36f;   // the NetCDF default for float
inline constexpr std::int16_t fill_o3_grid = -32767;  // ... for short
inline constexpr std::int8_t fill_byte = -127;        // ... for byte

// The values of each date from day index 1 on; a date given by several rows takes
// the last of them, and a date without row holds the fill values. A source stands
// only where a value does, a method only where o3_inter does.
struct DatedValues {
    std::vector<float> o3_inter;
    std::vector<std::int16_t> o3_grid;
    std::vector<std::int8_t> source;
    std::vector<std::int8_t> method;

    // Every date of the time axis, 1 to `time_count`, to the fill values.
    void reset(std::int32_t time_count);
    // Puts a row on its date, when the time axis has it. Inline: every row of every
    // site passes through it.
    void place(const SeriesRow& row) {
        const std::optional<std::int32_t> index = dated_index(row);
        if (!index || static_cast<std::size_t>(*index) > source.size()) return;
        const auto at = static_cast<std::size_t>(*index - 1);
        const bool inter_missing = is_missing_ozone(row.o3_inter);
        const bool grid_missing = is_missing_ozone(row.o3_grid);
        o3_inter[at] = inter_missing ? fill_o3_inter : row.o3_inter;
        o3_grid[at] = grid_missing ? fill_o3_grid : static_cast<std::int16_t>(row.o3_grid);
        source[at] = inter_missing && grid_missing ? fill_byte : static_cast<std::int8_t>(row.index);
        method[at] = inter_missing ? fill_byte : static_cast<std::int8_t>(row.method);
    }
};

}  // namespace ozone
