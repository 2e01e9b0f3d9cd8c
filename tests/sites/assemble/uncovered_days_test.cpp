// SPDX-License-Identifier: Apache-2.0
// The tile's days whose model values the merge reads, found four at a time, are
// those the merge's own rule finds day by day.
#include "sites/assemble/uncovered_days.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "series/series_file.h"

namespace ozone {
namespace {

TEST(UncoveredDays, TheMergesRuleDayByDay) {
    std::mt19937 random(5);
    // Values on both sides of each boundary, and the missing markers.
    const float inters[] = {100.0f, std::nextafter(100.0f, 200.0f), 99.99f, 351.25f, -99.9f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
    const std::int32_t grids[] = {100, 101, 99, 452, -99, 0};
    auto satellite = std::make_unique<SourceTables>();
    for (std::size_t slot = 0; slot < satellite->inter.size(); ++slot) {
        satellite->inter[slot] = inters[random() % std::size(inters)];
        satellite->grid[slot] = grids[random() % std::size(grids)];
    }
    // Stretches the satellite covers none of, as before its years, and all of.
    for (std::size_t slot = 2000; slot < 2064; ++slot) satellite->inter[slot] = -99.9f;
    for (std::size_t slot = 3000; slot < 3064; ++slot) {
        satellite->inter[slot] = 351.25f;
        satellite->grid[slot] = 452;
    }
    // Whole tiles, runs that start or end inside one, and runs shorter than four days.
    const struct {
        std::size_t from;
        std::size_t end;
    } runs[] = {{0, 64}, {5, 64}, {0, 37}, {13, 15}, {63, 64}, {20, 20}};
    for (const auto& run : runs) {
        for (const std::size_t slot :
             {std::size_t{0}, std::size_t{1001}, std::size_t{2000}, std::size_t{3000}, satellite->inter.size() - (run.end - run.from)}) {
            std::vector<std::uint8_t> expected;
            for (std::size_t r = run.from; r < run.end; ++r) {
                if (!gives_both_columns(*satellite, slot + r - run.from)) expected.push_back(static_cast<std::uint8_t>(r));
            }
            std::vector<std::uint8_t> rows(64);
            rows.resize(uncovered_days(*satellite, slot, run.from, run.end, rows.data()));
            EXPECT_EQ(rows, expected) << "rows " << run.from << " to " << run.end << " from slot " << slot;
        }
    }
}

}  // namespace
}  // namespace ozone
