// SPDX-License-Identifier: Apache-2.0
// The sun's zenith angle at local noon, for the comparison's subsets by angle.
#pragma once

#include <cmath>
#include <numbers>

namespace ozone {

// The sun's declination in degrees on day `day_of_year` (1-366), by Spencer's
// Fourier series (within about 0.04 degrees).
inline double solar_declination(int day_of_year) {
    const double angle = 2.0 * std::numbers::pi * (day_of_year - 1) / 365.0;
    const double radians = 0.006918 - 0.399912 * std::cos(angle) + 0.070257 * std::sin(angle) - 0.006758 * std::cos(2.0 * angle) +
                           0.000907 * std::sin(2.0 * angle) - 0.002697 * std::cos(3.0 * angle) + 0.00148 * std::sin(3.0 * angle);
    return radians * 180.0 / std::numbers::pi;
}

// The sun's zenith angle in degrees at local noon at `latitude` (degrees north) on
// day `day_of_year`: the distance between the latitude and the declination.
inline double noon_solar_zenith(double latitude, int day_of_year) { return std::fabs(latitude - solar_declination(day_of_year)); }

}  // namespace ozone
