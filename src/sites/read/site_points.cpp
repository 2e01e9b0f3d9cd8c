// SPDX-License-Identifier: Apache-2.0
// Numbering the grid points of all sites.
#include "sites/read/site_points.h"

namespace ozone {

SitePoints::SitePoints(std::span<const GridPoint> points_used) : index_(grid_points, -1) {
    for (const GridPoint point : points_used) {
        std::int32_t& index = index_[static_cast<std::size_t>(grid_position(point.row, point.col))];
        if (index >= 0) continue;
        index = static_cast<std::int32_t>(points_.size());
        points_.push_back(point);
    }
}

}  // namespace ozone
