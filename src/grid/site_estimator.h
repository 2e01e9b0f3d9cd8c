// SPDX-License-Identifier: Apache-2.0
// The site estimate of one grid day: bilinear interpolation, or the nearest point.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "grid/data_thresholds.h"
#include "grid/grid.h"
#include "grid/raw_day_estimates.h"
#include "grid/raw_values.h"

namespace ozone {

using GridValues = std::array<float, grid_points>;

// The grid cell around a site and the site's place in it.
struct InterpolationCell {
    int r_north;
    int r_south;
    int c_west;
    int c_east;
    double t;  // from the southern row (0) to the northern row (1)
    double u;  // from the western column (0) to the eastern column (1)
};

// The cell for a site inside 31 <= lat <= 80, -25 <= lon <= 35; nothing outside.
// On the southern edge (31N) rows 49/50 with t = 0, on the eastern edge (35E)
// columns 60/61 with u = 1: the interpolation along the edge.
std::optional<InterpolationCell> interpolation_cell(float site_lat, float site_lon);

// How a day's estimate was made.
enum class EstimateMethod : std::uint8_t {
    bilinear = 0,            // from four corners that all hold data
    nearest_grid_point = 1,  // a corner lacked data, or the site lies outside the cells
};

struct Estimate {
    float value;
    EstimateMethod method;
};

// Everything about a site that does not change from day to day, found once per run.
class SiteEstimator {
public:
    SiteEstimator(std::optional<InterpolationCell> cell, GridPoint nearest);

    // Interpolates when all four corners hold at least 100.0; otherwise, and for a
    // site outside the cell domain, the value at the nearest point, as it is.
    Estimate estimate(const GridValues& day_o3) const {
        return estimate_with(
            [&](std::size_t i) { return day_o3[static_cast<std::size_t>(grid_position(points_used_[i].row, points_used_[i].col))]; });
    }

    // The same from value_at(i), the real value at points_used()[i].
    template <typename ValueAt>
    Estimate estimate_with(ValueAt value_at) const;

    // The same from raw values stored day after day, point by point: raw[i][r] is
    // day r's raw value at points_used()[i]. Inline: the days one by one where few
    // of them are read.
    Estimate estimate_raw_day(const std::int16_t* const* raw, std::size_t r) const {
        return estimate_with([&](std::size_t i) { return real_of_raw[static_cast<std::size_t>(raw[i][r] - lowest_raw)]; });
    }

    // The same for the days `from` to `end` - 1 of raw values stored day after day,
    // point by point: raw[i][r] is day r's raw value at points_used()[i]. Each day's
    // estimate goes to value[r] and method[r]. The days are worked on together, so
    // that the processor overlaps them.
    void estimate_raw_days(const std::int16_t* const* raw, std::size_t from, std::size_t end, float* value, EstimateMethod* method) const;

    GridPoint nearest() const { return nearest_; }
    // The corners' weights; nothing for a site outside the cells.
    const CornerWeights* corner_weights() const { return cell_ ? &weights_ : nullptr; }
    // The points `estimate` may read: the nearest point and the cell's corners.
    std::span<const GridPoint> points_used() const { return {points_used_.data(), point_count_}; }

private:
    std::optional<InterpolationCell> cell_;
    // The corners' weights depend on the site alone: (1-t)(1-u), (1-t)u, tu, t(1-u).
    CornerWeights weights_;
    GridPoint nearest_;
    std::array<GridPoint, 5> points_used_{};
    std::size_t point_count_ = 0;
};

template <typename ValueAt>
Estimate SiteEstimator::estimate_with(ValueAt value_at) const {
    const Estimate nearest_value = {static_cast<float>(value_at(0)), EstimateMethod::nearest_grid_point};
    if (!cell_) return nearest_value;
    // Corners in points_used() order after the nearest point: SW, SE, NE, NW.
    const double sw = value_at(1);
    const double se = value_at(2);
    const double ne = value_at(3);
    const double nw = value_at(4);
    if (sw < corner_threshold || se < corner_threshold || ne < corner_threshold || nw < corner_threshold) return nearest_value;
    // The weights times the corners, the four terms added left to right, one
    // rounding to single at the end.
    return {static_cast<float>(sw * weights_.sw + se * weights_.se + ne * weights_.ne + nw * weights_.nw), EstimateMethod::bilinear};
}

// Why a site cannot be located: no grid point is near enough to be its nearest.
inline constexpr const char* no_grid_point_problem = "no grid point within 1000 degrees";

// The estimator of the site at (`lat`, `lon`); nothing when it has no nearest grid
// point (find_nearest).
std::optional<SiteEstimator> locate_site(float lat, float lon);

// The bytewise reference of the estimate, which the tests hold the fast paths
// against: the same estimate, with the cell and the nearest point found on every
// call. The site must have a nearest point (find_nearest).
float bilin(float site_lat, float site_lon, const GridValues& day_o3);

}  // namespace ozone
