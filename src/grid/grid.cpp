// SPDX-License-Identifier: Apache-2.0
// The nearest grid point by exhaustive scan, and what is said of a site outside.
#include "grid/grid.h"

#include <cstdio>

namespace ozone {

std::string coordinates_text(float lat, float lon) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.6g, %.6g)", static_cast<double>(lat), static_cast<double>(lon));
    return text;
}

std::string outside_grid_problem(std::string_view site, float lat, float lon) {
    std::string problem = std::string(site) + " " + coordinates_text(lat, lon) + " lies outside the grid (" + grid_domain_text +
                          "); its values come from the nearest edge of the grid";
    if (inside_grid(lon, lat)) problem += "; with latitude and longitude swapped it would lie inside";
    return problem;
}

std::optional<GridPoint> find_nearest(float site_lat, float site_lon) {
    double minimum = 1.0e6;
    std::optional<GridPoint> nearest;
    for (int row = 1; row <= grid_rows; ++row) {
        // Each operation rounded to double on its own, in this order, so that every
        // search for the same site finds the same point.
        const double dlat = static_cast<double>(row_latitude(row)) - static_cast<double>(site_lat);
        const double dlat2 = dlat * dlat;
        for (int col = 1; col <= grid_cols; ++col) {
            const double dlon = static_cast<double>(column_longitude(col)) - static_cast<double>(site_lon);
            const double distance = dlat2 + dlon * dlon;
            if (distance <= minimum) {
                minimum = distance;
                nearest = GridPoint{row, col};
            }
        }
    }
    return nearest;
}

}  // namespace ozone
