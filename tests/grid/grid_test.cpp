// SPDX-License-Identifier: Apache-2.0
// The nearest grid point and the interpolation cell of a site.
#include "grid/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "grid/great_circle.h"
#include "grid/site_estimator.h"

namespace ozone {
namespace {

TEST(FindNearest, Points) {
    struct Case {
        float lat;
        float lon;
        GridPoint expected;
        const char* why;
    } cases[] = {
        {52.10f, 5.18f, {29, 31}, "the prompt's example: 52N 5E"},
        {52.5f, 5.0f, {29, 31}, "midway between rows: the southern one"},
        {52.0f, 5.5f, {29, 32}, "midway between columns: the eastern one"},
        {52.5f, 5.5f, {29, 32}, "midway both ways: south-east"},
        {52.0f, 5.0f, {29, 31}, "on a grid point"},
        {85.0f, 40.0f, {1, 61}, "outside the grid, north-east"},
        {80.0f, -25.0f, {1, 1}, "north-west corner"},
        {31.0f, 35.0f, {50, 61}, "south-east corner"},
        {-60.0f, -170.0f, {50, 1}, "far outside"},
    };
    for (const Case& c : cases) {
        const std::optional<GridPoint> found = find_nearest(c.lat, c.lon);
        ASSERT_TRUE(found) << c.why;
        EXPECT_EQ(*found, c.expected) << c.why;
    }
}

TEST(FindNearest, NoPointForSitesBeyondReach) {
    EXPECT_FALSE(find_nearest(1100.0f, 5.0f));
    EXPECT_FALSE(find_nearest(std::nanf(""), 5.0f));
    EXPECT_FALSE(find_nearest(52.0f, INFINITY));
}

// The search as a scan of every point, the later of equal distances winning.
std::optional<GridPoint> nearest_by_scan(float site_lat, float site_lon) {
    double minimum = 1.0e6;
    std::optional<GridPoint> nearest;
    for (int row = 1; row <= grid_rows; ++row) {
        for (int col = 1; col <= grid_cols; ++col) {
            const double dlat = static_cast<double>(row_latitude(row)) - static_cast<double>(site_lat);
            const double dlon = static_cast<double>(column_longitude(col)) - static_cast<double>(site_lon);
            const double distance = dlat * dlat + dlon * dlon;
            if (distance <= minimum) {
                minimum = distance;
                nearest = GridPoint{row, col};
            }
        }
    }
    return nearest;
}

TEST(FindNearest, SameAsAScanOfEveryPoint) {
    // Quarter degrees over the grid and around it hit every tie (grid points, midway
    // between rows, columns or both); list-like coordinates of two decimals fill in,
    // and sites about 1000 degrees away test the reach.
    std::vector<std::pair<float, float>> sites;
    for (int i = 0; i <= 280; ++i) {
        for (int j = 0; j <= 360; ++j) sites.emplace_back(15.0f + static_cast<float>(i) / 4.0f, -45.0f + static_cast<float>(j) / 4.0f);
    }
    for (int i = 0; i < 20000; ++i)
        sites.emplace_back(static_cast<float>(i * 7919 % 6000) / 100.0f + 25.0f, static_cast<float>(i * 104729 % 8000) / 100.0f - 35.0f);
    for (const float far : {1079.5f, 1080.0f, 1080.001f, 1081.0f}) {
        sites.emplace_back(far, 5.0f);
        sites.emplace_back(grid_south - (far - grid_north), grid_west);
    }
    for (const auto& [lat, lon] : sites) {
        const std::optional<GridPoint> expected = nearest_by_scan(lat, lon);
        const std::optional<GridPoint> found = find_nearest(lat, lon);
        ASSERT_EQ(found.has_value(), expected.has_value()) << lat << ", " << lon;
        if (expected) {
            ASSERT_EQ(*found, *expected) << lat << ", " << lon;
        }
    }
}

TEST(InterpolationCell, Brackets) {
    struct Case {
        float lat;
        float lon;
        int r_north, c_west;
        double t, u;
        const char* why;
    } cases[] = {
        {52.10f, 5.18f, 28, 31, 52.10f - 52.0, 5.18f - 5.0, "the prompt's example"},
        {52.0f, 5.0f, 29, 31, 1.0, 0.0, "on a grid point: that row north, that column west"},
        {80.0f, -25.0f, 1, 1, 1.0, 0.0, "north-west corner"},
        {31.0f, 10.0f, 49, 36, 0.0, 0.0, "southern edge: rows 49/50 with t = 0"},
        {50.0f, 35.0f, 31, 60, 1.0, 1.0, "eastern edge: columns 60/61 with u = 1"},
        {31.0f, 35.0f, 49, 60, 0.0, 1.0, "south-east corner"},
    };
    for (const Case& c : cases) {
        const std::optional<InterpolationCell> cell = interpolation_cell(c.lat, c.lon);
        ASSERT_TRUE(cell) << c.why;
        EXPECT_EQ(cell->r_north, c.r_north) << c.why;
        EXPECT_EQ(cell->r_south, c.r_north + 1) << c.why;
        EXPECT_EQ(cell->c_west, c.c_west) << c.why;
        EXPECT_EQ(cell->c_east, c.c_west + 1) << c.why;
        EXPECT_EQ(cell->t, c.t) << c.why;
        EXPECT_EQ(cell->u, c.u) << c.why;
    }
}

TEST(InterpolationCell, NoneOutsideTheDomain) {
    for (const auto& [lat, lon] : {std::pair{30.9f, 5.0f}, {80.1f, 5.0f}, {50.0f, -25.1f}, {50.0f, 35.1f}, {std::nanf(""), 5.0f}}) {
        EXPECT_FALSE(interpolation_cell(lat, lon)) << lat << " " << lon;
    }
}

// Distances worked out by hand: a degree of the equator is 2 pi 6371 / 360 km, a
// degree of longitude at 60N half that, and De Bilt lies 0.10 degrees north and 0.18
// east of its grid point (sqrt(11.12^2 + (0.18 * 111.19 * cos 52.05)^2)).
TEST(GreatCircle, DistancesOnASphereOf6371Km) {
    struct Case {
        double lat1, lon1, lat2, lon2, km;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, 1.0, 111.19493},
        {60.0, 0.0, 60.0, 1.0, 55.59},
        {52.10, 5.18, 52.0, 5.0, 16.59},
        {45.0, 10.0, 45.0, 10.0, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(great_circle_km(c.lat1, c.lon1, c.lat2, c.lon2), c.km, 0.01) << c.lat1 << "," << c.lon1;
}

}  // namespace
}  // namespace ozone
