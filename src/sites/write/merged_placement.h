// SPDX-License-Identifier: Apache-2.0
// A site's merged days placed on its station's columns many days at a time, in the
// widest vectors the processor has: lane by lane what placing them one by one
// gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "series/day_tables.h"
#include "simd/variants.h"
#include "sites/write/dated_columns.h"

namespace ozone {

// Places the merged days of `tables` from day index `first` on, a vector's width at
// a time while a whole vector fits before `end`, on the group's station `station`,
// and returns how many days it placed. The columns must hold every day up to `end`.
using MergedDayPlacer =
    Variant<std::size_t (*)(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns, std::size_t station)>;

// Every variant this run may use, the narrowest first.
std::span<const MergedDayPlacer> merged_day_placers();

// The widest of them, chosen once.
std::size_t place_merged_days_in_vectors(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns, std::size_t station);

}  // namespace ozone
