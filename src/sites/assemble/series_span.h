// SPDX-License-Identifier: Apache-2.0
// The time axis of the dated outputs, found once the grid files are read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "series/day_placement.h"
#include "sites/read/grid_days.h"

namespace ozone {

struct SeriesSpan {
    // The axis' first and last day index; first 1, 1950-01-01, unless a period begins
    // later.
    std::int32_t first_index;
    std::int32_t last_index;
    // How many days of each site a part holds, the parts going band by band of days
    // across all sites; 0: all days of its sites.
    std::int32_t band_days = 0;

    // How many days the axis holds; 0 when the period holds no day of the series.
    std::int32_t day_count() const { return std::max(last_index - first_index + 1, 0); }
};

// The days of the time axis: from 1950-01-01 to the last merged day, or to the last
// second-satellite day within the dated span when that is later; only those of
// `period`.
SeriesSpan series_span(const GridDays& days, DayPeriod period);

// Which outputs the run writes, for the warnings about the second satellite's days.
struct OutputKinds {
    bool text;   // the text series, which write every appended line as dated
    bool dated;  // NetCDF, CSV and the comparison, which hold real dates of the span only
};

// A warning for each day of the second satellite file `file_name` that the outputs
// of `kinds` cannot hold on its date: a date that is not in the calendar (February 30)
// stays in the text series as dated and is left out of the dated outputs; a day
// beyond the dated span is left out of the dated outputs.
std::vector<std::string> appended_day_warnings(const GridDays& days, std::string_view file_name, OutputKinds kinds);

}  // namespace ozone
