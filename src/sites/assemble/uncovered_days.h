// SPDX-License-Identifier: Apache-2.0
// The days of a tile whose model values the merge reads: those where the satellite
// does not give both columns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "series/day_tables.h"

namespace ozone {

// Writes to `rows` the rows from `from` to `end` - 1 of a tile whose days are dated
// one after another, row `from` in slot `slot` of `satellite`, where the satellite
// lacks at least one column (its estimate or its nearest raw value is 100 or below);
// returns how many. `end` - `from` is at most a tile's 64 days. Four days at a time
// where the processor has SSE2.
std::size_t uncovered_days(const SourceTables& satellite, std::size_t slot, std::size_t from, std::size_t end, std::uint8_t* rows);

}  // namespace ozone
