// SPDX-License-Identifier: Apache-2.0
// The site's values of each grid day of a file that can be placed in the series.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "grid/grid_day.h"
#include "grid/site_estimator.h"
#include "io/text_file.h"
#include "series/day_placement.h"

namespace ozone {

struct SiteDay {
    PlacedDate date;
    Estimate estimate;         // the interpolated value (or the nearest point's), and how it was made
    std::int32_t nearest_raw;  // the raw value at the nearest grid point
};

// Where a file's warnings go: straight to the console, or kept to be told later in
// file order when the files are read at the same time.
using Warn = std::function<void(const std::string&)>;

// Reads every grid day of `file` and hands the site's values of each day that can be
// placed for `role` to `take`, in file order; the others are skipped with a warning.
// With a `stop`, it stops before the next day once exactly `stop` bytes of the file
// are read at a line's start, and returns true; the same call with no stop (and
// `days_before`) goes on from there. Else it reads to the end and returns false.
template <typename Take>
bool for_each_site_day(InputFile& file, FileRole role, const SiteEstimator& site, GridDay& buffer, const Warn& warn, Take take,
                       std::uint64_t stop = std::numeric_limits<std::uint64_t>::max(), bool days_before = false) {
    GridDayReader reader(file, site.points_used());
    const int nearest = grid_position(site.nearest().row, site.nearest().col);
    bool any_day = days_before;
    for (;;) {
        if (file.bytes_passed() == stop && file.at_line_start()) return true;
        if (!reader.read(buffer)) break;
        any_day = true;
        const std::optional<PlacedDate> date = place_day(buffer.date, role, file.name(), warn);
        if (date && role == FileRole::appended && !date->in_calendar) {
            warn(skipped_day_warning(file.name(), *date, skip_reason::not_in_calendar_appended));
        }
        if (date) take(SiteDay{*date, site.estimate(buffer.o3), buffer.raw[static_cast<std::size_t>(nearest)]});
    }
    // A file created empty by this run was already warned about.
    if (!any_day && !file.created()) warn(no_grid_day_warning(file.name()));
    return false;
}

}  // namespace ozone
