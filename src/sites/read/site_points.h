// SPDX-License-Identifier: Apache-2.0
// The union of the grid points that a list of sites reads, numbered densely.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "grid/grid.h"

namespace ozone {

class SitePoints {
public:
    explicit SitePoints(std::span<const GridPoint> points_used);

    // Row by row, north to south, and west to east within a row.
    std::span<const GridPoint> points() const { return points_; }
    // The dense number of a point of the union: its place in points().
    std::size_t index_of(GridPoint point) const { return index_at(grid_position(point.row, point.col)); }
    // The same by the point's grid position.
    std::size_t index_at(int position) const { return static_cast<std::size_t>(index_[static_cast<std::size_t>(position)]); }

private:
    std::vector<GridPoint> points_;
    std::vector<std::int32_t> index_;  // by grid position; -1 outside the union
};

}  // namespace ozone
