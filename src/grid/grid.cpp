// SPDX-License-Identifier: Apache-2.0
// The nearest grid point, and what is said of a site outside.
#include "grid/grid.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace ozone {

std::string coordinates_text(float lat, float lon) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.6g, %.6g)", static_cast<double>(lat), static_cast<double>(lon));
    return text;
}

std::string outside_grid_problem(std::string_view site, float lat, float lon, std::string_view outcome) {
    std::string problem =
        std::string(site) + " " + coordinates_text(lat, lon) + " lies outside the grid (" + grid_domain_text + "); " + std::string(outcome);
    if (inside_grid(lon, lat)) problem += "; with latitude and longitude swapped it would lie inside";
    return problem;
}

std::optional<GridPoint> find_nearest(float site_lat, float site_lon) {
    // Each operation rounded to double on its own, in this order, so that every
    // search for the same site finds the same point: a point's distance is its row's
    // square plus its column's.
    std::array<double, grid_rows> dlat2;
    std::array<double, grid_cols> dlon2;
    for (int row = 1; row <= grid_rows; ++row) {
        const double dlat = static_cast<double>(row_latitude(row)) - static_cast<double>(site_lat);
        dlat2[static_cast<std::size_t>(row - 1)] = dlat * dlat;
    }
    for (int col = 1; col <= grid_cols; ++col) {
        const double dlon = static_cast<double>(column_longitude(col)) - static_cast<double>(site_lon);
        dlon2[static_cast<std::size_t>(col - 1)] = dlon * dlon;
    }
    // A rounded sum never falls when either term grows: the nearest distance is the
    // nearest row's square plus the nearest column's. Not a number for a site that
    // is not one.
    const double nearest = *std::min_element(dlat2.begin(), dlat2.end()) + *std::min_element(dlon2.begin(), dlon2.end());
    if (!(nearest <= 1.0e6)) return std::nullopt;
    // Of the points at that distance, the southern row's, then the eastern column's.
    for (int row = grid_rows; row >= 1; --row) {
        const double row_square = dlat2[static_cast<std::size_t>(row - 1)];
        if (row_square > nearest) continue;
        for (int col = grid_cols; col >= 1; --col) {
            if (row_square + dlon2[static_cast<std::size_t>(col - 1)] == nearest) return GridPoint{row, col};
        }
    }
    return std::nullopt;
}

}  // namespace ozone
