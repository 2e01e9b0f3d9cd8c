// SPDX-License-Identifier: Apache-2.0
// The grid store holds every wanted point's value of every day as the general reader
// reads it, whether the reader takes a row whole or point by point.
#include "sites/read/point_days.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "grid/grid_day.h"
#include "sites/read/site_points.h"
#include "support/grid_text.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

std::vector<GridPoint> every_point() {
    std::vector<GridPoint> points;
    for (int row = 1; row <= grid_rows; ++row) {
        for (int col = 1; col <= grid_cols; ++col) points.push_back({row, col});
    }
    std::shuffle(points.begin(), points.end(), std::mt19937(7));
    return points;
}

// Rows with 15, 16 and 61 wanted points, and one row of a single point: on both
// sides of where a row is read whole.
std::vector<GridPoint> rows_on_both_sides() {
    std::vector<GridPoint> points;
    for (int col = 1; col <= 15; ++col) points.push_back({3, col * 4});
    for (int col = 1; col <= 16; ++col) points.push_back({20, col * 3});
    for (int col = 1; col <= grid_cols; ++col) points.push_back({50, col});
    points.push_back({33, 33});
    return points;
}

TEST(PointDays, EveryValueAsTheGeneralReaderReadsIt) {
    // 75 days one after another: more than a tile of 64, the last tile part full, and
    // a day without a month among them, skipped with a warning. Rows of plain values
    // are read whole; a negative value, in row 7, sends its row to the general reader.
    testing::TempDir dir;
    std::string text;
    constexpr int skipped = 37;
    for (int k = 0; k <= 75; ++k) {
        const int d = k < skipped ? k : k - 1;
        text += testing::grid_day_text(1960, k == skipped ? 13 : 1 + d / 28, 1 + d % 28, [k](int row, int col) {
            const int value = (row * 131 + col * 17 + k * 29) % 1000;
            return row == 7 && col == 5 ? -value % 100 : value;
        });
    }
    dir.write("grid.txt", text);
    const std::string path = (dir / "grid.txt").string();
    std::vector<std::unique_ptr<GridDay>> reference;
    {
        InputFile file(path, "loading");
        for (auto day = std::make_unique<GridDay>(); read_grid_day(file, *day); day = std::make_unique<GridDay>()) {
            reference.push_back(std::move(day));
        }
    }
    reference.erase(reference.begin() + skipped);
    ASSERT_EQ(reference.size(), 75u);

    const struct {
        const char* label;
        std::vector<GridPoint> points;
    } cases[] = {{"every point, in no order", every_point()}, {"rows on both sides of reading whole", rows_on_both_sides()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const SitePoints points(c.points);
        PointDays days(points.points().size());
        std::vector<std::string> warnings;
        InputFile file(path, "loading");
        EXPECT_EQ(read_point_days(file, 0, FileRole::day_tables, points, days, warnings), ReadEnd::end_of_file);
        EXPECT_EQ(warnings.size(), 1u);
        ASSERT_EQ(days.size(), reference.size());
        for (const GridPoint point : c.points) {
            const std::size_t p = points.index_of(point);
            const auto position = static_cast<std::size_t>(grid_position(point.row, point.col));
            for (std::size_t row = 0; row < days.size(); ++row) ASSERT_EQ(days.raw(row, p), reference[row]->raw[position]) << "day " << row;
        }
    }
}

}  // namespace
}  // namespace ozone
