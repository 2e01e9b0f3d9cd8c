// SPDX-License-Identifier: Apache-2.0
// The merge rule of one series day, and the written series record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "series/series_file.h"
#include "support/temp_dir.h"
#include "text/record.h"

namespace ozone {
namespace {

// The rule at the site is that each satellite column replaces the model's only when it is above
// 100, and index is 1 when either satellite column was taken.
TEST(MergedRow, ColumnsChosenIndependently) {
    struct Case {
        float model_inter;
        int model_grid;
        float sat_inter;
        int sat_grid;
        float o3_inter;
        int o3_grid;
        int index;
        const char* why;
    } cases[] = {
        {321.4f, 318, -99.9f, -99, 321.4f, 318, 0, "model only"},
        {321.4f, 318, 300.0f, -99, 300.0f, 318, 1, "satellite estimate, model grid value"},
        {321.4f, 318, 50.0f, 305, 321.4f, 305, 1, "model estimate, satellite grid value"},
        {321.4f, 318, 100.0f, 100, 321.4f, 318, 0, "exactly 100 is not data"},
        {321.4f, 318, 100.00001f, 101, 100.00001f, 101, 1, "just above 100 is"},
        {-99.9f, -99, -99.9f, -99, -99.9f, -99, 0, "no data at all"},
        {42.0f, 0, -99.9f, -99, 42.0f, 0, 0, "model values taken unchanged, even below 100"},
    };
    // The model's estimates here are interpolated, the satellite's from the nearest
    // point: the method goes with the estimate that stands.
    for (const Case& c : cases) {
        // Each case starts from freshly initialised tables, so values from one case never reach
        // the next.
        auto tables = std::make_unique<DayTables>();
        init_tables(*tables);
        // Table slots are the day index minus one. April 31 and May 1, 1987 share index 13635.
        const auto slot = static_cast<std::size_t>(13635 - 1);  // 1987-05-01
        tables->model.inter[slot] = c.model_inter;
        tables->model.grid[slot] = c.model_grid;
        tables->sat.inter[slot] = c.sat_inter;
        tables->sat.grid[slot] = c.sat_grid;
        tables->model.method[slot] = EstimateMethod::bilinear;
        tables->sat.method[slot] = EstimateMethod::nearest_grid_point;
        // Day of year 121 comes from 31 + 28 + 31 + 30 + 1 for May 1, 1987.
        const SeriesRow row = merged_row(*tables, 1987, 5, 1);
        EXPECT_EQ(row.jul, 121);
        EXPECT_EQ(row.o3_inter, c.o3_inter) << c.why;
        EXPECT_EQ(row.o3_grid, c.o3_grid) << c.why;
        EXPECT_EQ(row.index, c.index) << c.why;
        // The method follows the estimate column: the satellite's method when its estimate is
        // above 100, else the model's.
        EXPECT_EQ(row.method, c.sat_inter > 100.0f ? EstimateMethod::nearest_grid_point : EstimateMethod::bilinear) << c.why;
    }
}

// Values too wide for their field come out as asterisks, such as 1000 in o3_grid or 12345 in year.
// A NaN is written as NaN, and -0.04 is written as 0.0. The method is not written.
TEST(SeriesRecord, Columns) {
    struct Case {
        SeriesRow row;
        const char* line;
    } cases[] = {
        {{1950, 1, 1, 1, -99.9f, -99, 0, EstimateMethod::bilinear}, " 1950  1  1   1    -99.9     -99          0"},
        {{1987, 3, 4, 63, 321.4f, 318, 0, EstimateMethod::bilinear}, " 1987  3  4  63    321.4     318          0"},
        {{2000, 12, 31, 366, 300.25f, 1000, 1, EstimateMethod::nearest_grid_point}, " 2000 12 31 366    300.2     ***          1"},
        {{2009, 3, 20, 79, 476.25f, 476, 1, EstimateMethod::bilinear}, " 2009  3 20  79    476.3     476          1"},
        {{-1, 100, -5, 1000, 1000.0f, -100, 10, EstimateMethod::bilinear}, "   -1 ** -5 ***    *****     ***          *"},
        {{12345, 0, 0, 0, std::nanf(""), 0, 0, EstimateMethod::bilinear}, " ****  0  0   0    NaN         0          0"},
        {{1950, 1, 1, 1, -0.04f, 0, 0, EstimateMethod::bilinear}, " 1950  1  1   1      0.0       0          0"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        OutputFile file((dir / "series.txt").string());
        write_series_row(file, c.row);
        // Closing the file first is what makes its bytes readable in the check below.
        file.close();
        EXPECT_EQ(dir.read("series.txt"), std::string(c.line) + "\r\n");
        // The direct line is the layout's.
        const std::array<FieldValue, 7> fields = {c.row.year, c.row.month, c.row.day, c.row.jul, c.row.o3_inter, c.row.o3_grid, c.row.index};
        EXPECT_EQ(format_record(layouts::series_record, fields), c.line);
    }
}

}  // namespace
}  // namespace ozone
