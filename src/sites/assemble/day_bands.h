// SPDX-License-Identifier: Apache-2.0
// The time axis cut into bands of days, with the stored days of each band. A run whose
// outputs hold the series day by day (the NetCDF file, laid out in rows of days
// across all stations) builds every site one band at a time: the file is then
// written in the order it keeps its chunks, and its index stays small in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sites/read/grid_days.h"

namespace ozone {

// Rows [begin, end) of one part of a grid file, in file order.
struct RowRun {
    const PointDays* days;
    std::size_t begin;
    std::size_t end;
};

// The days of day index first_index to end_index - 1, and each grid file's stored
// days among them, in file order.
struct DayBand {
    std::int32_t first_index = 1;
    std::int32_t end_index = 1;
    std::vector<RowRun> model;
    std::vector<RowRun> first_satellite;
    std::vector<RowRun> second_satellite;
};

// Every stored day, however dated, in one band from day index 1 on: the whole series.
DayBand whole_series(const GridDays& days);

// Bands of `band_days` days from day index `first_index` on, as many as cover the days
// to `last_index` (at least one). A stored day dated before the first band or beyond
// the last is in none.
std::vector<DayBand> day_bands(const GridDays& days, std::int32_t band_days, std::int32_t first_index, std::int32_t last_index);

}  // namespace ozone
