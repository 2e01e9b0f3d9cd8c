// SPDX-License-Identifier: Apache-2.0
// The site estimate: interpolation, the corner threshold and the nearest-point fallback.
#include "grid/site_estimator.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "grid/grid_day.h"

namespace ozone {
namespace {

// Gives a grid with every point at one value, as the background that each case then overwrites at
// chosen points.
GridValues filled(float value) {
    GridValues values;
    values.fill(value);
    return values;
}

// Rows count down from 81N and columns up from longitude -26, so 52N 5E is row 81 - 52 = 29 and
// column 5 + 26 = 31; grid_position turns the pair into the flat index.
void set(GridValues& values, float lat, float lon, float value) {
    values[static_cast<std::size_t>(grid_position(static_cast<int>(81.0f - lat), static_cast<int>(lon + 26.0f)))] = value;
}

// Corners of the cell 52N-53N, 5E-6E.
GridValues cell_52_5(float sw, float se, float ne, float nw) {
    // Only the four corners differ from the 300 around them.
    GridValues values = filled(300.0f);
    set(values, 52, 5, sw);
    set(values, 52, 6, se);
    set(values, 53, 6, ne);
    set(values, 53, 5, nw);
    return values;
}

// Worked centre case: the mean of 200, 300, 400 and 500 is 350; at 52.75N on the 5E edge the
// estimate is 300 + 0.75 × (301 - 300) = 300.75.
TEST(Bilin, Estimates) {
    struct Case {
        float lat;
        float lon;
        // A whole day's grid, so that fallbacks to points outside the cell can be checked.
        GridValues day_o3;
        float expected;
        const char* why;
    } cases[] = {
        {52.5f, 5.5f, cell_52_5(200, 300, 400, 500), 350.0f, "centre: the mean of the corners"},
        {52.0f, 5.0f, cell_52_5(200, 300, 400, 500), 200.0f, "on a grid point: that point (t = 1, u = 0, NW of 52N-51N)"},
        {52.75f, 5.0f, cell_52_5(300, 300, 301, 301), 300.75f, "three quarters of the way north"},
        {52.5f, 5.5f, cell_52_5(200, ozone_real(99), 400, 500), ozone_real(99), "corner at raw 99: the nearest point (SE), as it is"},
        {52.5f, 5.5f, cell_52_5(200, ozone_real(100), 400, 500), 300.0f, "corner at raw 100 counts"},
        {52.1f, 5.2f, cell_52_5(0, 0, 0, 0), 0.0f, "nearest point also without data: returned unchanged"},
        {85.0f, 40.0f,
         [] {
             // At 85N 40E the point lies beyond the grid, and only 80N 35E differs from the
             // background, so 123 shows the point that was used.
             GridValues v = filled(300.0f);
             set(v, 80, 35, 123.0f);
             return v;
         }(),
         123.0f, "outside the domain: the nearest point"},
        {31.0f, 35.0f,
         [] {
             // 31N 35E is row 50 and column 61.
             GridValues v = filled(250.0f);
             set(v, 31, 35, 222.0f);
             return v;
         }(),
         222.0f, "south-east corner of the grid: that point"},
    };
    // Compared exactly, not within a tolerance, so each expected value must be what the float
    // arithmetic gives exactly.
    for (const Case& c : cases) EXPECT_EQ(bilin(c.lat, c.lon, c.day_o3), c.expected) << c.why;
}

// Many sites' days are estimated several at a time from the stored raw values, in
// each vector width the processor has: every raw value at every point, corners on
// both sides of 100, and every way a run of days can start and end within a vector
// must give estimate_with's values and methods.
TEST(SiteEstimator, RawDaysAreTheEstimatesDayByDay) {
    // The runs need at least nine days beyond raw_count, since the last run is days - 9 to days.
    constexpr std::size_t raw_count = highest_raw - lowest_raw + 1;
    constexpr std::size_t days = raw_count + 9;
    std::array<std::vector<std::int16_t>, 5> raw;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        for (std::size_t r = 0; r < days; ++r)
            raw[i].push_back(static_cast<std::int16_t>(lowest_raw + static_cast<std::int32_t>((r * (2 * i + 1) + 97 * i) % raw_count)));
    }
    // Indexed first by point, then by day, as estimate_raw_days reads them.
    const std::array<const std::int16_t*, 5> points = {raw[0].data(), raw[1].data(), raw[2].data(), raw[3].data(), raw[4].data()};
    const struct Site {
        float lat;
        float lon;
    } sites[] = {{52.37f, 5.81f}, {52.0f, 5.0f}, {80.0f, 35.0f}, {85.0f, 40.0f}};
    const struct Run {
        std::size_t from;
        std::size_t end;
    } runs[] = {{0, days}, {1, days - 1}, {2, 5}, {3, 4}, {5, 12}, {7, 7}, {days - 9, days}};
    // Days from..done as estimate_with gives them, the others untouched.
    const auto expect_estimates = [&](const SiteEstimator& estimator, std::size_t from, std::size_t done, const std::vector<float>& value,
                                      const std::vector<EstimateMethod>& method, const std::string& how) {
        for (std::size_t r = 0; r < days; ++r) {
            // Days outside the run must still hold the markers -1 and method 7 that the vectors
            // start with, so any write outside it is caught.
            const Estimate expected = r >= from && r < done ? estimator.estimate_with([&](std::size_t i) { return ozone_real(raw[i][r]); })
                                                            : Estimate{-1.0f, EstimateMethod{7}};
            ASSERT_EQ(value[r], expected.value) << how << ", day " << r;
            ASSERT_EQ(method[r], expected.method) << how << ", day " << r;
        }
    };
    for (const Site& site : sites) {
        // Dereferenced without a check: every site here is expected to be located.
        const SiteEstimator estimator = *locate_site(site.lat, site.lon);
        for (const Run& run : runs) {
            const std::string how =
                std::to_string(site.lat) + " " + std::to_string(site.lon) + ", days " + std::to_string(run.from) + "-" + std::to_string(run.end);
            std::vector<float> value(days, -1.0f);
            std::vector<EstimateMethod> method(days, EstimateMethod{7});
            // The combined entry must finish the whole run, including the days left over after
            // whole vectors.
            estimator.estimate_raw_days(points.data(), run.from, run.end, value.data(), method.data());
            expect_estimates(estimator, run.from, run.end, value, method, how);
            // Each variant alone: its whole vectors, leaving fewer days than a vector.
            for (const RawDayEstimator& variant : raw_day_estimators()) {
                std::vector<float> variant_value(days, -1.0f);
                std::vector<EstimateMethod> variant_method(days, EstimateMethod{7});
                // Returns the day it stopped at, and the methods are written as bytes.
                const std::size_t done = variant.function(points.data(), estimator.corner_weights(), run.from, run.end, variant_value.data(),
                                                          reinterpret_cast<std::uint8_t*>(variant_method.data()));
                // A variant may leave at most seven days undone.
                EXPECT_LT(run.end - done, 8u) << variant.name << ", " << how;
                expect_estimates(estimator, run.from, done, variant_value, variant_method, variant.name + (", " + how));
            }
        }
    }
}

}  // namespace
}  // namespace ozone
