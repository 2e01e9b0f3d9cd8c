// SPDX-License-Identifier: Apache-2.0
// One day of a station's ground data, on the series' time axis.
#pragma once

#include <cstdint>

namespace ozone {

// The mean of a day's ground values and their number.
struct GroundDay {
    std::int32_t index;  // the day index on the series' time axis, 1 = 1950-01-01
    float mean;          // Dobson units
    std::uint16_t count;
};

}  // namespace ozone
