// SPDX-License-Identifier: Apache-2.0
// The days of the three grid files at the points the sites need, in file order.
#pragma once

#include <vector>

#include "sites/read/point_days.h"

namespace ozone {

// The days of one grid file: one part, or two when it was read in two halves.
using FileDays = std::vector<PointDays>;

struct GridDays {
    FileDays model;
    FileDays first_satellite;
    FileDays second_satellite;
};

}  // namespace ozone
