// SPDX-License-Identifier: Apache-2.0
// Bilinear interpolation between the four corners around the site.
#include "grid/site_estimator.h"

#include <cstring>

#include "grid/grid_day.h"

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

namespace {

// Four days at a time in the processor's vector registers: the same operations as
// estimate_with's, each lane rounded as the single operation would be.
using Raw4 = std::int16_t __attribute__((vector_size(8)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16)));
using Floats2 = float __attribute__((vector_size(8)));
using Doubles2 = double __attribute__((vector_size(16)));
using Methods4 = std::uint8_t __attribute__((vector_size(4)));

Floats4 load_reals(const std::int16_t* raw) {
    Raw4 four;
    std::memcpy(&four, raw, sizeof four);
    // The exact sum raw + 1.0e-5 rounded once to single, as ozone_real's: the single
    // addition rounds that same exact sum.
    return __builtin_convertvector(__builtin_convertvector(four, Ints4), Floats4) + 1.0e-5f;
}

Doubles2 low_half(Floats4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Doubles2); }
Doubles2 high_half(Floats4 v) { return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), Doubles2); }

}  // namespace

void SiteEstimator::estimate_raw_days(const std::int16_t* const* raw, std::size_t from, std::size_t end, float* value, EstimateMethod* method) const {
    std::size_t r = from;
    if (!cell_) {
        for (; r + 4 <= end; r += 4) {
            const Floats4 nearest = load_reals(raw[0] + r);
            std::memcpy(value + r, &nearest, sizeof nearest);
            std::memset(method + r, static_cast<int>(EstimateMethod::nearest_grid_point), 4);
        }
    } else {
        const Doubles2 w_sw = {weights_.sw, weights_.sw};
        const Doubles2 w_se = {weights_.se, weights_.se};
        const Doubles2 w_ne = {weights_.ne, weights_.ne};
        const Doubles2 w_nw = {weights_.nw, weights_.nw};
        for (; r + 4 <= end; r += 4) {
            const Floats4 nearest = load_reals(raw[0] + r);
            const Floats4 sw = load_reals(raw[1] + r);
            const Floats4 se = load_reals(raw[2] + r);
            const Floats4 ne = load_reals(raw[3] + r);
            const Floats4 nw = load_reals(raw[4] + r);
            // All lanes -1 where the four corners hold data.
            const Ints4 corners = (sw >= corner_threshold) & (se >= corner_threshold) & (ne >= corner_threshold) & (nw >= corner_threshold);
            const Doubles2 low = low_half(sw) * w_sw + low_half(se) * w_se + low_half(ne) * w_ne + low_half(nw) * w_nw;
            const Doubles2 high = high_half(sw) * w_sw + high_half(se) * w_se + high_half(ne) * w_ne + high_half(nw) * w_nw;
            const Floats2 low_single = __builtin_convertvector(low, Floats2);
            const Floats2 high_single = __builtin_convertvector(high, Floats2);
            const Floats4 bilinear = __builtin_shufflevector(low_single, high_single, 0, 1, 2, 3);
            const Floats4 estimate = corners ? bilinear : nearest;
            // bilinear is 0, nearest_grid_point 1.
            const Methods4 methods = __builtin_convertvector(corners + 1, Methods4);
            std::memcpy(value + r, &estimate, sizeof estimate);
            std::memcpy(method + r, &methods, sizeof methods);
        }
    }
    const auto real = [](std::int16_t day_raw) { return real_of_raw[static_cast<std::size_t>(day_raw - lowest_raw)]; };
    for (; r < end; ++r) {
        const Estimate estimate = estimate_with([&](std::size_t i) { return real(raw[i][r]); });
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
