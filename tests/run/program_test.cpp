// SPDX-License-Identifier: Apache-2.0
// The program end to end: dialog, site record, console framing and failure statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/launch.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

using testing::run_program;
using testing::TempDir;

const std::string banner_and_prompt =
    " Time series for the site within area: 31-80N, 25W-35E\r\n"
    " Output in file timeseries.txt\r\n"
    " Daily O3 for the period Jan,1, 1950 - March, 20, 2009\r\n"
    "READ latitude and longitude for the site, e.g. 52.10,   5.18\r\n";
const std::string wait_line = " Wait - program is running, expected time of calculation 2-3 minute on standard PC\r\n";
const std::string end_line = " END OF CALCULATIONS\r\n";

TEST(Program, RunInAnEmptyFolder) {
    TempDir dir;
    const auto result = run_program(dir.path(), "52.10,   5.18\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, banner_and_prompt + wait_line + end_line);
    // The files and the status are the program's rule; the warnings tell what it means.
    EXPECT_EQ(result.err,
              "ozone_series: warning: kavrin4_new.txt was missing and is created empty; the series holds no data from it\n"
              "ozone_series: warning: niwa_new.txt was missing and is created empty; the series holds no data from it\n"
              "ozone_series: warning: omi_new.txt was missing and is created empty; the series holds no data from it\n");
    EXPECT_EQ(dir.read("latit_longit.txt"), " 52.10  5.18\r\n");
    for (const char* grid : {"kavrin4_new.txt", "niwa_new.txt", "omi_new.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(dir / grid)) << grid;
        EXPECT_EQ(std::filesystem::file_size(dir / grid), 0u) << grid;
    }
}

TEST(Program, SiteRecordForVariousInputs) {
    struct Case {
        const char* input;
        const char* record;
    } cases[] = {
        {"52.10 5.18\n", " 52.10  5.18\r\n"},
        {"52.1/\n", " 52.10  0.00\r\n"},
        {"-9.994,-9.996\n", " -9.99 *****\r\n"},
        {"-25 35\n", " ***** 35.00\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("latit_longit.txt", "an older and longer site record\r\nsecond line\r\n");
        const auto result = run_program(dir.path(), c.input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(dir.read("latit_longit.txt"), c.record) << c.input;
    }
}

// A typed site that looks like a slip still gets its series, with a warning beside
// the unchanged dialog.
TEST(Program, SlipsOfTheTypedSiteAreWarned) {
    struct Case {
        const char* input;
        const char* warnings;  // after the missing grid files' warnings
    } cases[] = {
        {"47,80 11,02\n",
         "ozone_series: warning: the typed line holds more than two numbers: the site is read as (47, 80), and '11,02' was not read (decimal "
         "commas? Write decimals with a point, as in 52.10, 5.18)\n"
         "ozone_series: warning: the site (47, 80) lies outside the grid (31N-80N, 25W-35E); its values come from the nearest edge of the "
         "grid\n"},
        {"5.18 52.10\n",
         "ozone_series: warning: the site (5.18, 52.1) lies outside the grid (31N-80N, 25W-35E); its values come from the nearest edge of "
         "the grid; with latitude and longitude swapped it would lie inside\n"},
        {"52.10 5.18 ! De Bilt\n", ""},
        {"52.10/ 5.18\n", ""},
        {"80 -25\n", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto result = run_program(dir.path(), c.input);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, banner_and_prompt + wait_line + end_line) << c.input;
        const std::size_t after_grids = result.err.find("omi_new.txt was missing");
        ASSERT_NE(after_grids, std::string::npos) << result.err;
        EXPECT_EQ(result.err.substr(result.err.find('\n', after_grids) + 1), c.warnings) << c.input;
    }
}

// Each failure: its status, a diagnostic naming the file, and the output files kept.
TEST(Program, FailuresOfTheDialog) {
    struct Case {
        const char* input;
        int status;
        const char* named;
    } cases[] = {
        {"52.1x 5\n", 4, "standard input"},
        {"'52' 5\n", 4, "standard input"},
        {"52.1\n", 12, "standard input"},
        {"1E40 5\n", 8, "standard input"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("latit_longit.txt", "old\r\n");
        const auto result = run_program(dir.path(), c.input);
        EXPECT_EQ(result.status, c.status) << c.input;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        EXPECT_EQ(result.out, banner_and_prompt) << c.input;
        EXPECT_EQ(dir.read("latit_longit.txt"), "old\r\n") << c.input;
    }
}

// A failure around the dialog: its status, what the console showed, a diagnostic
// naming the file, and the files as the failure leaves them.
TEST(Program, FailuresAroundTheDialog) {
    using Arrange = std::function<void(const TempDir&)>;
    using Check = std::function<void(const TempDir&)>;
    const auto nothing = [](const TempDir&) {};
    struct Case {
        const char* label;
        Arrange arrange;
        std::optional<std::string> input;  // nothing: /dev/null
        bool input_closed;
        int status;
        std::optional<std::string> out;
        const char* named;
        Check check;
    } cases[] = {
        {"no standard input at all", nothing, std::nullopt, false, 12, std::nullopt, "standard input", nothing},
        // The first file opened must not take the closed stream's place and be read as the site.
        {"standard input closed", [](const TempDir& d) { d.write("kavrin4_new.txt", "52.1 5.18\n"); }, std::nullopt, true, 12, std::nullopt,
         "standard input", [](const TempDir& d) { EXPECT_EQ(d.read("kavrin4_new.txt"), "52.1 5.18\n"); }},
        {"a file that cannot be created fails before the dialog",
         [](const TempDir& d) { std::filesystem::create_symlink(d / "missing" / "x", d / "niwa_new.txt"); }, "52.1 5.18\n", false, 12, "",
         "niwa_new.txt",
         [](const TempDir& d) {
             EXPECT_TRUE(std::filesystem::exists(d / "kavrin4_new.txt")) << "files before it were opened";
             EXPECT_FALSE(std::filesystem::exists(d / "latit_longit.txt")) << "files after it were not";
         }},
        {"a directory under the site record's name fails after the dialog",
         [](const TempDir& d) { std::filesystem::create_directory(d / "latit_longit.txt"); }, "52.1 5.18\n", false, 8, banner_and_prompt,
         "latit_longit.txt", nothing},
        {"the site record on a full disk fails before the wait line",
         [](const TempDir& d) { std::filesystem::create_symlink("/dev/full", d / "latit_longit.txt"); }, "52.1 5.18\n", false, 12, banner_and_prompt,
         "latit_longit.txt", nothing},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.arrange(dir);
        const auto result = c.input_closed ? testing::run_program_with_stdin_closed(dir.path()) : run_program(dir.path(), c.input);
        EXPECT_EQ(result.status, c.status) << c.label;
        if (c.out) {
            EXPECT_EQ(result.out, *c.out) << c.label;
        }
        EXPECT_NE(result.err.find(c.named), std::string::npos) << c.label << ": " << result.err;
        c.check(dir);
    }
}

// --help and --version answer without touching any file; any other argument is a
// usage error.
TEST(Program, Arguments) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "Usage: ozone_series\n", ""},
        {{"-h"}, 0, "Usage: ozone_series\n", ""},
        {{"--version"}, 0, "ozone_series " OZONE_VERSION "\n", ""},
        {{"52.1"}, 2, "", "ozone_series: unexpected argument '52.1'\nUsage: ozone_series\n"},
        {{"--help", "--version"}, 2, "", "ozone_series: unexpected argument '--help'\nUsage: ozone_series\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto result = testing::run_command(dir.path(), OZONE_SERIES_PROGRAM, c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[0];
        EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no file is created";
}

// A cap on the processor's instructions that names no level stops both programs
// before any work: a user ruling out a path must not run on it unawares.
TEST(Program, AnUnknownSimdCapIsAUsageError) {
    TempDir dir;
    setenv("OZONE_SIMD", "avx", 1);
    const auto series = testing::run_command(dir.path(), OZONE_SERIES_PROGRAM, {});
    const auto sites = testing::run_command(dir.path(), OZONE_SITES_PROGRAM, {"sites.csv", "--csv", "out.csv"});
    unsetenv("OZONE_SIMD");
    for (const auto& [result, name] : {std::pair{series, "ozone_series"}, std::pair{sites, "ozone_sites"}}) {
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_EQ(result.err, std::string(name) + ": OZONE_SIMD=avx is none of portable, sse2, avx2, avx512\n");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// On a terminal the line break is written just before the next output, so the
// typed site follows the prompt on its line.
TEST(Program, OnATerminal) {
    TempDir dir;
    // Grid files present, though empty: each one's warning starts a line of its own.
    dir.fill({{"kavrin4_new.txt", ""}, {"niwa_new.txt", ""}, {"omi_new.txt", ""}});
    const auto result = testing::run_program_on_terminal(dir.path(), "52.1 5.18\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              " Time series for the site within area: 31-80N, 25W-35E\r\n"
              " Output in file timeseries.txt\r\n"
              " Daily O3 for the period Jan,1, 1950 - March, 20, 2009\r\n"
              "READ latitude and longitude for the site, e.g. 52.10,   5.18"
              "\r\n Wait - program is running, expected time of calculation 2-3 minute on standard PC\r\n"
              "ozone_series: warning: kavrin4_new.txt holds no grid day; the series holds no data from it\n"
              "ozone_series: warning: niwa_new.txt holds no grid day; the series holds no data from it\n"
              "ozone_series: warning: omi_new.txt holds no grid day; the series holds no data from it\n"
              " END OF CALCULATIONS\r\n");
}

}  // namespace
}  // namespace ozone
