// SPDX-License-Identifier: Apache-2.0
// Numbering the grid points of all sites.
#include "sites/read/site_points.h"

#include <algorithm>

namespace ozone {

SitePoints::SitePoints(std::span<const GridPoint> points_used) : index_(grid_points, -1) {
    for (const GridPoint point : points_used) {
        std::int32_t& index = index_[static_cast<std::size_t>(grid_position(point.row, point.col))];
        if (index >= 0) continue;
        index = 0;
        points_.push_back(point);
    }
    // Numbered in the order a grid day's records give them, north to south and west to
    // east: the reader stores a row's values one point after another.
    std::sort(points_.begin(), points_.end(), [](GridPoint a, GridPoint b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    for (std::size_t p = 0; p < points_.size(); ++p) {
        index_[static_cast<std::size_t>(grid_position(points_[p].row, points_[p].col))] = static_cast<std::int32_t>(p);
    }
}

}  // namespace ozone
