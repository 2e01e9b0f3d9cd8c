// SPDX-License-Identifier: Apache-2.0
// One day of a station's ground data, on the series' time axis.
#pragma once

#include <cstdint>

#include "sites/ground/ground_record.h"

namespace ozone {

// The mean of a day's ground values, their number, and how they were observed: the
// way all of them were, else other.
struct GroundDay {
    std::int32_t index;  // the day index on the series' time axis, 1 = 1950-01-01
    float mean;          // Dobson units
    std::uint16_t count;
    Observation observation = Observation::unknown;
};

}  // namespace ozone
