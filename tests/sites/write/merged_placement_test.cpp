// SPDX-License-Identifier: Apache-2.0
// The merged days placed in vectors, held to placing them one day at a time.
#include "sites/write/merged_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "sites/write/dated_values.h"

namespace ozone {
namespace {

TEST(MergedPlacement, EveryVariantPlacesWhatOneDayAtATimePlaces) {
    // Values on both sides of each boundary: the merge takes a satellite value above
    // 100, the cells show one of at least 100.
    const float inters[] = {missing_inter, 0.0f, 99.99f, 100.0f, std::nextafter(100.0f, 200.0f), 351.25f};
    const std::int32_t grids[] = {missing_grid, 99, 100, 101, 452};
    const EstimateMethod methods[] = {EstimateMethod::bilinear, EstimateMethod::nearest_grid_point};
    constexpr std::size_t combinations = 6 * 6 * 5 * 5 * 2 * 2;

    // Every combination once, from day index 1001 on, and a few days more than a whole
    // number of vectors; the columns start a day earlier, for the group's second station.
    const auto tables = std::make_unique<DayTables>();
    init_tables(*tables);
    constexpr std::int32_t first = 1001;
    constexpr auto count = static_cast<std::int32_t>(combinations + 3);
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        const std::size_t slot = static_cast<std::size_t>(first - 1) + k;
        std::size_t pick = k % combinations;
        const auto next = [&pick](std::size_t choices) {
            const std::size_t choice = pick % choices;
            pick /= choices;
            return choice;
        };
        for (SourceTables* source : {&tables->sat, &tables->model}) {
            const float inter = inters[next(6)];
            const EstimateMethod method = methods[next(2)];
            const std::int32_t grid = grids[next(5)];
            store_day(*source, static_cast<std::int32_t>(slot + 1), {inter, method}, grid);
        }
    }
    const auto fresh_columns = [] {
        DatedColumns columns;
        columns.reset(first - 1, static_cast<std::size_t>(count) + 1, 2, 0);
        return columns;
    };
    const auto place_one_by_one = [&](DatedColumns& columns, std::int32_t from) {
        for (std::int32_t index = from; index < first + count; ++index) {
            const MergedDay merged = merged_day(*tables, static_cast<std::size_t>(index - 1));
            place_values(columns, 1, index, merged.o3_inter, merged.o3_grid, merged.index, merged.method);
        }
    };
    DatedColumns expected = fresh_columns();
    place_one_by_one(expected, first);

    for (const MergedDayPlacer& variant : merged_day_placers()) {
        DatedColumns columns = fresh_columns();
        const std::size_t placed = variant.function(*tables, first, first + count, columns, 1);
        EXPECT_GE(placed, static_cast<std::size_t>(count) - 7) << variant.name;
        EXPECT_LT(placed, static_cast<std::size_t>(count)) << variant.name << ": the days beyond the last whole vector are left";
        place_one_by_one(columns, first + static_cast<std::int32_t>(placed));
        EXPECT_EQ(columns.o3_inter, expected.o3_inter) << variant.name;
        EXPECT_EQ(columns.o3_grid, expected.o3_grid) << variant.name;
        EXPECT_EQ(columns.source, expected.source) << variant.name;
        EXPECT_EQ(columns.method, expected.method) << variant.name;
        EXPECT_EQ(variant.function(*tables, first, first, columns, 1), 0u) << variant.name << ": no days";
    }
}

}  // namespace
}  // namespace ozone
