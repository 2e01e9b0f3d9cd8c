// SPDX-License-Identifier: Apache-2.0
// A file read in two halves gives exactly what one pass gives: days, warnings and
// failures, whether or not the halves join up.
#include "sites/read/grid_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/grid_text.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

using testing::TempDir;

const std::vector<GridPoint> points_used = {{1, 1}, {29, 31}, {50, 61}, {12, 40}};

struct Reading {
    std::size_t parts = 0;
    std::vector<std::string> days;  // each day's date and values, as text
    std::vector<std::string> warnings;
    std::string failure;
};

Reading read(const std::string& path, bool in_halves) {
    const SitePoints points(points_used);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    ::lseek(fd, 0, SEEK_SET);
    Reading reading;
    FileDays parts;
    try {
        const GridFileKind kind = {"grid.txt", "loading", FileRole::day_tables};
        read_grid_file({fd, "grid.txt", kind, size, in_halves, nullptr}, points, parts, reading.warnings);
    } catch (const RunFailure& failure) {
        reading.failure = failure.diagnostic;
    }
    reading.parts = parts.size();
    for (const PointDays& days : parts) {
        for (std::size_t row = 0; row < days.size(); ++row) {
            std::string day = std::to_string(days.date(row).index);
            for (std::size_t p = 0; p < points_used.size(); ++p) day.append(" ").append(std::to_string(days.raw(row, p)));
            reading.days.push_back(day);
        }
    }
    ::close(fd);
    return reading;
}

TEST(FileHalves, SameAsOnePass) {
    for (const testing::HalvesCase& c : testing::halves_cases()) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        dir.write("grid.txt", c.text);
        const Reading one_pass = read((dir / "grid.txt").string(), false);
        const Reading halves = read((dir / "grid.txt").string(), true);
        EXPECT_EQ(halves.parts, c.joins ? 2u : 1u) << "2 parts when the halves joined up";
        EXPECT_EQ(halves.days, one_pass.days);
        EXPECT_EQ(halves.warnings, one_pass.warnings);
        EXPECT_EQ(halves.failure, one_pass.failure);
        EXPECT_FALSE(one_pass.days.empty() && one_pass.failure.empty());
    }
}

}  // namespace
}  // namespace ozone
