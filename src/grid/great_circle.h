// SPDX-License-Identifier: Apache-2.0
// Distances on the Earth taken as a sphere.
#pragma once

#include <algorithm>
#include <cmath>

namespace ozone {

inline constexpr double earth_radius_km = 6371.0;

// The great-circle distance in km between two points given in degrees, by the
// haversine formula, which stays exact for the short distances to a grid point.
inline double great_circle_km(double lat1, double lon1, double lat2, double lon2) {
    constexpr double radians_per_degree = 3.14159265358979323846 / 180.0;
    const double half_dlat = (lat2 - lat1) * radians_per_degree / 2.0;
    const double half_dlon = (lon2 - lon1) * radians_per_degree / 2.0;
    const double a = std::sin(half_dlat) * std::sin(half_dlat) +
                     std::cos(lat1 * radians_per_degree) * std::cos(lat2 * radians_per_degree) * std::sin(half_dlon) * std::sin(half_dlon);
    return 2.0 * earth_radius_km * std::asin(std::sqrt(std::min(1.0, a)));
}

}  // namespace ozone
