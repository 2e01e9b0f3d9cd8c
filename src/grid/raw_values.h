// SPDX-License-Identifier: Apache-2.0
// The grid files' raw values and the reals every estimate is made from.
#pragma once

#include <array>
#include <cstdint>

namespace ozone {

// raw + 1.0e-5 (the single constant), summed exactly and rounded once, so that a
// raw 100 becomes a real just above 100 and counts as data.
constexpr float ozone_real(std::int32_t raw) { return static_cast<float>(static_cast<double>(raw) + static_cast<double>(1.0e-5f)); }

// Raw values are three-column integers.
inline constexpr std::int32_t lowest_raw = -99;
inline constexpr std::int32_t highest_raw = 999;

// ozone_real of every raw value, widened to double, lowest_raw first: one load in
// place of three conversions where every day of many sites is estimated.
inline constexpr std::array<double, highest_raw - lowest_raw + 1> real_of_raw = [] {
    std::array<double, highest_raw - lowest_raw + 1> reals{};
    for (std::int32_t raw = lowest_raw; raw <= highest_raw; ++raw) reals[static_cast<std::size_t>(raw - lowest_raw)] = ozone_real(raw);
    return reals;
}();

}  // namespace ozone
