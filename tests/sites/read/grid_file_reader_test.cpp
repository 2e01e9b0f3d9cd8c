// SPDX-License-Identifier: Apache-2.0
// A file read in two or four parts at once gives exactly what one pass gives: days,
// warnings and failures, whether or not the parts join up.
#include "sites/read/grid_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/grid_text.h"
#include "support/system_failures.h"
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

Reading read(const std::string& path, std::uint64_t split_size) {
    const SitePoints points(points_used);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    ::lseek(fd, 0, SEEK_SET);
    Reading reading;
    FileDays parts;
    try {
        const GridFileKind kind = {"grid.txt", "loading", FileRole::day_tables};
        read_grid_file({fd, "grid.txt", kind, size, split_size, nullptr}, points, parts, reading.warnings);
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
        const std::string path = (dir / "grid.txt").string();
        const Reading one_pass = read(path, 0);
        EXPECT_FALSE(one_pass.days.empty() && one_pass.failure.empty());
        // A split size of the whole file makes two parts; of half of it, four.
        for (const std::size_t parts : {2u, 4u}) {
            SCOPED_TRACE(std::to_string(parts) + " parts");
            const Reading split = read(path, c.text.size() * 2 / parts);
            if (c.joins) {
                EXPECT_EQ(split.parts, parts) << "every part kept when the parts join up";
            } else {
                EXPECT_LT(split.parts, parts);
            }
            EXPECT_EQ(split.days, one_pass.days);
            EXPECT_EQ(split.warnings, one_pass.warnings);
            EXPECT_EQ(split.failure, one_pass.failure);
        }
        // A later part whose thread cannot start is read by the reader before it.
        for (const int refused : {2, 3}) {
            SCOPED_TRACE("thread " + std::to_string(refused) + " refused");
            Reading split;
            {
                const testing::SystemFailures failures({{sys::Call::thread, refused, EAGAIN}});
                split = read(path, c.text.size() / 2);
            }
            EXPECT_LT(split.parts, 4u);
            EXPECT_EQ(split.days, one_pass.days);
            EXPECT_EQ(split.warnings, one_pass.warnings);
            EXPECT_EQ(split.failure, one_pass.failure);
        }
    }
}

}  // namespace
}  // namespace ozone
