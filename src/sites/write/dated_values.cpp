// SPDX-License-Identifier: Apache-2.0
// Placing series rows on the calendar.
#include "sites/write/dated_values.h"

#include <algorithm>

#include "series/calendar.h"

namespace ozone {

IsoDates::IsoDates(std::int32_t last_index) {
    text_.reserve(static_cast<std::size_t>(last_index) * date_length + 1);
    for (std::int32_t year = 1950;; ++year) {
        for (std::int32_t month = 1; month <= 12; ++month) {
            for (std::int32_t day = 1; day <= month_length(year, month); ++day) {
                if (text_.size() >= static_cast<std::size_t>(last_index) * date_length) return;
                text_ += iso_date(year, month, day);
            }
        }
    }
}

std::int32_t dated_time_count(const GridDays& days) {
    std::int32_t last = day_index(last_merged_year, julianday(last_merged_year, 12, 31));
    for (const PointDays& appended : days.second_satellite) {
        for (std::size_t row = 0; row < appended.size(); ++row) {
            const std::int32_t index = appended.date(row).index;
            if (index <= last_dated_day_index) last = std::max(last, index);
        }
    }
    return last;
}

void DatedValues::reset(std::int32_t time_count) {
    const auto count = static_cast<std::size_t>(time_count);
    o3_inter.assign(count, fill_o3_inter);
    o3_grid.assign(count, fill_o3_grid);
    source.assign(count, fill_byte);
    method.assign(count, fill_byte);
}

}  // namespace ozone
