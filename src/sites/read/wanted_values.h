// SPDX-License-Identifier: Apache-2.0
// The wanted values of a row read whole, packed one after another as the store keeps
// them: a day's values of a row's points lie side by side.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "grid/grid.h"
#include "simd/variants.h"

namespace ozone {

// values[c - 1] for each column c with bit c - 1 of `wanted` set, in column order, to
// `out` as 16-bit values (raw values are -99 to 999). Writes nothing past them.
void pack_wanted_values(const std::array<std::int32_t, grid_cols>& values, std::uint64_t wanted, std::int16_t* out);

// Every way of packing that this run may use, plainest first;
// pack_wanted_values uses the last.
using WantedValuesPacking = Variant<void (*)(const std::array<std::int32_t, grid_cols>&, std::uint64_t, std::int16_t*)>;
std::span<const WantedValuesPacking> wanted_values_packings();

}  // namespace ozone
