// SPDX-License-Identifier: Apache-2.0
// Bilinear interpolation between the four corners around the site.
#include "grid/site_estimator.h"

namespace ozone {

std::optional<InterpolationCell> interpolation_cell(float site_lat, float site_lon) {
    // The row bracket takes the last row at or north of the site, the column bracket
    // the last column at or west of it: mirror-image tests.
    int r_north = 0;
    for (int row = 1; row <= grid_rows; ++row) {
        if (row_latitude(row) >= site_lat) r_north = row;
    }
    int c_west = 0;
    for (int col = 1; col <= grid_cols; ++col) {
        if (column_longitude(col) <= site_lon) c_west = col;
    }
    if (r_north == 0 || c_west == 0) return std::nullopt;
    if (r_north == grid_rows && site_lat != row_latitude(grid_rows)) return std::nullopt;     // south of 31N
    if (c_west == grid_cols && site_lon != column_longitude(grid_cols)) return std::nullopt;  // east of 35E

    // On an edge the weights already give the missing row or column zero weight;
    // stepping back one row or column keeps every corner inside the grid.
    if (r_north == grid_rows) --r_north;
    if (c_west == grid_cols) --c_west;
    const int r_south = r_north + 1;
    const int c_east = c_west + 1;
    const double lat = site_lat;
    const double lon = site_lon;
    const double t = (lat - row_latitude(r_south)) / (static_cast<double>(row_latitude(r_north)) - row_latitude(r_south));
    const double u = (lon - column_longitude(c_west)) / (static_cast<double>(column_longitude(c_east)) - column_longitude(c_west));
    return InterpolationCell{r_north, r_south, c_west, c_east, t, u};
}

SiteEstimator::SiteEstimator(std::optional<InterpolationCell> cell, GridPoint nearest) : cell_(cell), nearest_(nearest) {
    points_used_[point_count_++] = nearest;
    if (cell) {
        // Each weight formed as one would form it on every call: the same bits.
        const double t = cell->t;
        const double u = cell->u;
        weights_ = {(1.0 - t) * (1.0 - u), (1.0 - t) * u, t * u, t * (1.0 - u)};
        for (const GridPoint corner : {GridPoint{cell->r_south, cell->c_west}, GridPoint{cell->r_south, cell->c_east},
                                       GridPoint{cell->r_north, cell->c_east}, GridPoint{cell->r_north, cell->c_west}}) {
            points_used_[point_count_++] = corner;
        }
    }
}

void SiteEstimator::estimate_raw_days(const std::int16_t* const* raw, std::size_t from, std::size_t end, float* value, EstimateMethod* method) const {
    static_assert(static_cast<int>(EstimateMethod::bilinear) == 0 && static_cast<int>(EstimateMethod::nearest_grid_point) == 1);
    std::size_t r = estimate_raw_days_in_vectors(raw, corner_weights(), from, end, value, reinterpret_cast<std::uint8_t*>(method));
    for (; r < end; ++r) {
        const Estimate estimate = estimate_raw_day(raw, r);
        value[r] = estimate.value;
        method[r] = estimate.method;
    }
}

std::optional<SiteEstimator> locate_site(float lat, float lon) {
    const std::optional<GridPoint> nearest = find_nearest(lat, lon);
    if (!nearest) return std::nullopt;
    return SiteEstimator(interpolation_cell(lat, lon), *nearest);
}

float bilin(float site_lat, float site_lon, const GridValues& day_o3) { return locate_site(site_lat, site_lon)->estimate(day_o3).value; }

}  // namespace ozone
