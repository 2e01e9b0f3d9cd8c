// SPDX-License-Identifier: Apache-2.0
// Each grid file's rows sorted into the bands of their dates, as runs of rows: a file
// in date order gives one run a band.
#include "sites/assemble/day_bands.h"

#include <algorithm>
#include <limits>

namespace ozone {
namespace {

// Each part becomes one run of all its rows, whatever their dates, so the whole series keeps every
// stored day in file order.
std::vector<RowRun> whole_parts(const FileDays& parts) {
    std::vector<RowRun> runs;
    for (const PointDays& part : parts) runs.push_back({&part, 0, part.size()});
    return runs;
}

// Appends each row of `parts` to the runs of its band, in file order.
template <typename RunsOf>
void sort_into_bands(const FileDays& parts, std::int32_t band_days, std::int32_t first_index, std::vector<DayBand>& bands, RunsOf runs_of) {
    // The caller's lambda picks which of the band's three lists gets this file's runs, so one loop
    // serves the model and both satellites.
    for (const PointDays& part : parts) {
        for (std::size_t row = 0; row < part.size(); ++row) {
            const std::int32_t index = part.date(row).index;
            // This check must come before the division, which rounds toward zero: with first_index
            // 1 and band_days 7, index 0 would give (0 - 1) / 7 = 0 and wrongly land in band 0.
            if (index < first_index) continue;
            // With first_index 1 and band_days 7, index 15 gives 14 / 7 = 2, the band of days 15
            // to 21.
            const auto band = static_cast<std::size_t>((index - first_index) / band_days);
            if (band >= bands.size()) continue;
            std::vector<RowRun>& runs = runs_of(bands[band]);
            // A run grows only while rows of the same part follow one another; a row of another
            // band in between starts a new run, so a file in date order gives one run per band.
            if (!runs.empty() && runs.back().days == &part && runs.back().end == row) {
                ++runs.back().end;
            } else {
                runs.push_back({&part, row, row + 1});
            }
        }
    }
}

}  // namespace

DayBand whole_series(const GridDays& days) {
    // The band reaches from index 1 to the largest index, but its runs hold every row, including
    // those dated before day 1.
    return {.first_index = 1,
            .end_index = std::numeric_limits<std::int32_t>::max(),
            .model = whole_parts(days.model),
            .first_satellite = whole_parts(days.first_satellite),
            .second_satellite = whole_parts(days.second_satellite)};
}

std::vector<DayBand> day_bands(const GridDays& days, std::int32_t band_days, std::int32_t first_index, std::int32_t last_index) {
    // With first 1, last 10 and band_days 7, (10 - 1 + 7) / 7 gives 2 bands. A last before the
    // first gives 0 or less, raised to one band.
    const std::int32_t count = std::max((last_index - first_index + band_days) / band_days, 1);
    std::vector<DayBand> bands(static_cast<std::size_t>(count));
    for (std::int32_t b = 0; b < count; ++b) {
        bands[static_cast<std::size_t>(b)].first_index = first_index + b * band_days;
        // The last band may end beyond last_index; its days there are still sorted in.
        bands[static_cast<std::size_t>(b)].end_index = first_index + (b + 1) * band_days;
    }
    sort_into_bands(days.model, band_days, first_index, bands, [](DayBand& band) -> std::vector<RowRun>& { return band.model; });
    sort_into_bands(days.first_satellite, band_days, first_index, bands, [](DayBand& band) -> std::vector<RowRun>& { return band.first_satellite; });
    sort_into_bands(days.second_satellite, band_days, first_index, bands,
                    [](DayBand& band) -> std::vector<RowRun>& { return band.second_satellite; });
    return bands;
}

}  // namespace ozone
