// SPDX-License-Identifier: Apache-2.0
// The dated span from the second satellite's days.
#include "sites/assemble/series_span.h"

#include <algorithm>

#include "series/day_placement.h"
#include "series/series_file.h"

namespace ozone {

SeriesSpan series_span(const GridDays& days, DayPeriod period) {
    // The axis starts at the last merged day, so it reaches that day even when no second-satellite
    // day is later.
    std::int32_t last = day_index(last_merged_year, julianday(last_merged_year, 12, 31));
    for (const PointDays& appended : days.second_satellite) {
        for (std::size_t row = 0; row < appended.size(); ++row) {
            const PlacedDate& date = appended.date(row);
            // Only real calendar dates within the dated span can lengthen the axis; the others are
            // left to appended_day_warnings.
            if (date.in_calendar && date.index <= last_dated_day_index) last = std::max(last, date.index);
        }
    }
    // When the period ends before it begins, day_count gives 0.
    return {.first_index = period.first, .last_index = std::min(last, period.last)};
}

std::vector<std::string> appended_day_warnings(const GridDays& days, std::string_view file_name, OutputKinds kinds) {
    std::vector<std::string> warnings;
    for (const PointDays& appended : days.second_satellite) {
        for (std::size_t row = 0; row < appended.size(); ++row) {
            const PlacedDate& date = appended.date(row);
            // A date outside the calendar is warned of only when some output would write or skip
            // it.
            if (!date.in_calendar && (kinds.text || kinds.dated)) {
                // The reason says which outputs are affected: text only, dated only, or both.
                const std::string_view reason = !kinds.dated  ? skip_reason::not_in_calendar_appended
                                                : !kinds.text ? skip_reason::not_in_calendar_dated
                                                              : skip_reason::not_in_calendar_both;
                warnings.push_back(skipped_day_warning(file_name, date, reason));
            } else if (kinds.dated && (date.index < 1 || date.index > last_dated_day_index)) {
                warnings.push_back(skipped_day_warning(file_name, date, skip_reason::outside_dated_outputs));
            }
        }
    }
    return warnings;
}

}  // namespace ozone
