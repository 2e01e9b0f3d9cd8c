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

std::string days(int count, int month_of_day_20 = 1) {
    std::string text;
    for (int d = 0; d < count; ++d) {
        text += testing::grid_day_text(1960 + d / 300, d == 20 ? month_of_day_20 : 1 + d % 12, 1 + d % 28,
                                       [d](int row, int col) { return 200 + (row * 7 + col * 3 + d) % 300; });
    }
    return text;
}

TEST(FileHalves, SameAsOnePass) {
    const std::string clean = days(40);
    const std::size_t half = clean.size() / 2;
    struct Case {
        const char* label;
        std::string text;
        std::size_t parts;  // 2 when the halves joined up, 1 when one reader went through
    } cases[] = {
        {"clean", clean, 2},
        {"LF line ends",
         [&] {
             std::string lf;
             for (const char c : clean)
                 if (c != '\r') lf += c;
             return lf;
         }(),
         2},
        {"a first line of another length", std::string("    ").append(clean), 1},
        {"a day cut short at the end", clean + clean.substr(0, 265 * 30), 2},
        {"a skipped day in the second half", days(40, 13), 1},
        {"a bad character in the second half", clean.substr(0, half + 5000) + "x" + clean.substr(half + 5001), 1},
        {"a bad character in the first half", clean.substr(0, 5000) + "x" + clean.substr(5001), 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("grid.txt", c.text);
        const Reading one_pass = read((dir / "grid.txt").string(), false);
        const Reading halves = read((dir / "grid.txt").string(), true);
        EXPECT_EQ(halves.parts, c.parts) << c.label;
        EXPECT_EQ(halves.days, one_pass.days) << c.label;
        EXPECT_EQ(halves.warnings, one_pass.warnings) << c.label;
        EXPECT_EQ(halves.failure, one_pass.failure) << c.label;
        EXPECT_FALSE(one_pass.days.empty() && one_pass.failure.empty()) << c.label;
    }
}

}  // namespace
}  // namespace ozone
