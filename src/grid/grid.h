// SPDX-License-Identifier: Apache-2.0
// The fixed ozone grid: 50 rows from 80N south to 31N, 61 columns from 25W east to 35E.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ozone {

inline constexpr int grid_rows = 50;
inline constexpr int grid_cols = 61;
inline constexpr int grid_points = grid_rows * grid_cols;
inline constexpr float grid_north = 80.0f;  // latitude of row 1
inline constexpr float grid_west = -25.0f;  // longitude of column 1
inline constexpr float grid_step = 1.0f;
inline constexpr float grid_south = grid_north - grid_step * (grid_rows - 1);  // latitude of row 50
inline constexpr float grid_east = grid_west + grid_step * (grid_cols - 1);    // longitude of column 61

// The grid's domain as messages and files name it.
inline constexpr const char* grid_domain_text = "31N-80N, 25W-35E";

// Whether a site lies within the domain, its edges included; a site outside takes
// its values from the nearest edge.
constexpr bool inside_grid(float lat, float lon) { return lat >= grid_south && lat <= grid_north && lon >= grid_west && lon <= grid_east; }

// A site's coordinates as messages show them: "(52.1, 5.18)".
std::string coordinates_text(float lat, float lon);

// What is said of the site `site` (a name in quotes, or "the site") outside the
// domain: where its values come from, and whether swapping its coordinates would
// put it inside.
std::string outside_grid_problem(std::string_view site, float lat, float lon,
                                 std::string_view outcome = "its values come from the nearest edge of the grid");

// Values of one day are stored column by column, the row index varying fastest.
constexpr int grid_position(int row, int col) { return (row - 1) + grid_rows * (col - 1); }

constexpr float row_latitude(int row) { return grid_north - grid_step * static_cast<float>(row - 1); }
constexpr float column_longitude(int col) { return grid_west + grid_step * static_cast<float>(col - 1); }

struct GridPoint {
    int row;  // 1..50
    int col;  // 1..61
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// The grid point nearest the site by squared distance in degrees; on equal
// distances the point scanned later (the southern row, the eastern column) wins.
// Nothing for a site more than 1000 degrees from every point, or not a number.
std::optional<GridPoint> find_nearest(float site_lat, float site_lon);

}  // namespace ozone
