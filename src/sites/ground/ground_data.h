// SPDX-License-Identifier: Apache-2.0
// The ground measurements of the list's stations, as daily means on the series'
// days: read from every --ground file, linked to the list by station id or name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "series/day_placement.h"
#include "sites/ground/ground_day.h"
#include "sites/ground/ground_record.h"
#include "sites/list/site_list.h"

namespace ozone {

// The values a ground measurement may take, in Dobson units: others are left out.
struct GroundRange {
    double min = 100.0;
    double max = 700.0;
};

// "100 to 700", as messages give the range.
std::string range_text(const GroundRange& range);

struct GroundOptions {
    std::vector<std::string> files;          // --ground, in order, folders as their files
    bool direct_sun_only = false;            // --ground-obs direct-sun
    std::optional<std::string> link_column;  // --link: the list's column of station ids
    GroundRange range;                       // --ground-range
    std::optional<Instrument> instrument;    // --ground-instrument: the one kind kept
    DayPeriod period;                        // --from and --to: days of other dates are left out unsaid
};

class GroundData {
public:
    // Reads every file once (a file named twice, or by two names, is read once with a
    // warning) and keeps the days of the list's stations up to day index
    // `last_index`. The list links its sites to the data by its columns of station
    // ids (SiteLinks), or by name for a plain CSV that names its stations. Throws
    // RunFailure: status 4 (8 for a number beyond single precision) at the line and
    // column of a malformed file, and when not one ground station links to a site;
    // 12 (8 for a directory) when a file cannot be read or changes while it is read.
    GroundData(const GroundOptions& options, const std::vector<ListedSite>& sites, const std::vector<ListColumn>& columns, std::int32_t last_index);

    // The site's days measured by instruments of a kind, in order of their index;
    // empty where it has none.
    std::span<const GroundDay> days_of(std::size_t site, Instrument instrument) const {
        return days_[site * instrument_count + static_cast<std::size_t>(instrument)];
    }
    // The site's station id as the list gives it; empty where it gives none.
    std::string_view id_of(std::size_t site) const { return ids_[site]; }
    // Whether the site has any ground data, and how many sites do.
    bool has_data(std::size_t site) const;
    std::size_t sites_with_data() const;
    // The kinds of instrument that measured any site's values, in the enum's order.
    std::vector<Instrument> instruments() const;

    // One warning line each for a file read once, for what was read but is no data
    // (values of 0 or below, days outside the series' days, index 1 to `time_count`),
    // for ground stations without a list site, and for list sites without ground data.
    std::vector<std::string> warnings(std::int32_t time_count) const;

private:
    std::vector<std::vector<GroundDay>> days_;  // site by site, each kind of instrument
    std::array<bool, instrument_count> kinds_{};
    std::vector<std::string> ids_;
    std::vector<std::string> warnings_;  // of files read once
    std::size_t not_measured_ = 0;
    std::size_t out_of_range_ = 0;
    GroundRange range_;
    std::size_t outside_ = 0;               // values before 1950-01-01 or after `last_index`
    std::vector<std::size_t> late_counts_;  // values of each day after the last merged day
    std::string unlinked_warning_;
    std::string without_data_warning_;
};

// The first of a site's `days` (in order of their index) from day index `index` on,
// or their end. Searched forward from `hint`, in steps that double, when the day
// before it lies before `index`, as where the days of the band before ended; from
// the first day otherwise. Any hint gives the same day.
std::size_t first_ground_day(std::span<const GroundDay> days, std::size_t hint, std::int32_t index);

// The site's ground means by day, index 1 at [0], over `time_count` days: NaN on a
// day without ground data.
void ground_by_day(std::span<const GroundDay> days, std::int32_t time_count, std::vector<float>& by_day);

}  // namespace ozone
