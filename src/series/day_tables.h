// SPDX-License-Identifier: Apache-2.0
// The day tables of the model and the first satellite source, filled by loading.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "grid/grid_day.h"
#include "grid/site_estimator.h"
#include "io/text_file.h"
#include "series/day_placement.h"
#include "series/site_days.h"

namespace ozone {

inline constexpr float missing_inter = -99.9f;
inline constexpr std::int32_t missing_grid = -99;

// One source's values per day index; slot k - 1 holds day index k.
struct SourceTables {
    std::array<float, day_capacity> inter;            // site estimates
    std::array<std::int32_t, day_capacity> grid;      // raw values at the nearest point
    std::array<EstimateMethod, day_capacity> method;  // how each estimate was made
};

struct DayTables {
    SourceTables model;
    SourceTables sat;
};

// Every slot to its missing marker.
void init_tables(DayTables& tables);

// Stores a day's values in its slot; a later day of the same date overwrites an
// earlier one. `index` must lie within 1 to day_capacity (place_day).
inline void store_day(SourceTables& tables, std::int32_t index, Estimate estimate, std::int32_t nearest_raw) {
    const auto slot = static_cast<std::size_t>(index - 1);
    tables.inter[slot] = estimate.value;
    tables.method[slot] = estimate.method;
    tables.grid[slot] = nearest_raw;
}

// Reads every grid day of `file` and stores its estimate and nearest-point raw value
// at the day's index. A day whose date has no slot is skipped with a warning
// through `console`.
void load_source(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn);

// The same, a file of at least `split_size` bytes read in two halves at the same
// time, the second on a thread of its own. Its days count only when the first half
// ends exactly where the second begins, at a day's end, and the second read without
// a warning or a failure; otherwise this thread goes on through the second half
// itself. The tables, the warnings and any failure are so those of one pass in
// file order, with true line numbers. Returns whether the second half's days counted.
bool load_source_in_halves(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn,
                           std::uint64_t split_size = grid_split_size);

// How a file read in two parts is divided, and what else the second part's thread
// does: so that two threads, one on each core, share all the reading.
struct PartsPlan {
    std::uint64_t first_part = 0;         // bytes, about; 0: half of the file
    std::function<void()> before_second;  // run on the second part's thread first, or else after the whole file
};

// load_source_in_halves with the parts as `plan` has them. `plan.before_second` is run
// exactly once, whatever happens, and must not throw.
bool load_source_in_parts(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn, const PartsPlan& plan,
                          std::uint64_t split_size = grid_split_size);

}  // namespace ozone
