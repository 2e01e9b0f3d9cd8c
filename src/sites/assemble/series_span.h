// SPDX-License-Identifier: Apache-2.0
// The time axis of the dated outputs, found once the grid files are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sites/read/grid_days.h"

namespace ozone {

struct SeriesSpan {
    std::int32_t time_count;  // dated days from 1950-01-01 on
    // How many days of each site a part holds, the parts going band by band of days
    // across all sites; 0: all days of its sites.
    std::int32_t band_days = 0;
};

// The days of the time axis: from 1950-01-01 to the last merged day, or to the last
// second-satellite day within the dated span when that is later.
SeriesSpan series_span(const GridDays& days);

// A warning for each day of the second satellite file `file_name` that lies beyond the
// dated span: it stays in the text series but not in the dated outputs.
std::vector<std::string> days_beyond_dated_span(const GridDays& days, std::string_view file_name);

}  // namespace ozone
