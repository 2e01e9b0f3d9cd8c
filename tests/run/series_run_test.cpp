// SPDX-License-Identifier: Apache-2.0
// Whole runs over small grid files: the series file, byte for byte where it matters.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/grid_text.h"
#include "support/launch.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

using testing::grid_day_text;
using testing::run_program;
using testing::TempDir;

// The header takes the first 9 lines, so lines[9] is the first series row, 1950-01-01.
constexpr int header_lines = 9;
// The merged block has one row per day index, from 1950-01-01 (index 1) to 2004-12-31 (index
// 20089); any appended rows come after it.
constexpr int merged_lines = 20089;
const std::string site = "52.0 5.0\n";  // on the grid point 52N 5E: row 29, column 31

// Splits the series on '\n' and strips the '\r' the series writes before each '\n'. For example,
// "a\r\nb\r\n" gives {"a", "b"}. A line without that '\r' is reported as a failed expectation.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.back(), '\r');
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The merged line of a date, found by its first columns.
std::string line_for(const std::vector<std::string>& lines, const std::string& date_columns) {
    // Only the merged block is searched, so an appended row with the same date is never matched.
    // The first match wins, and "(none)" makes a missing date fail the comparison with a readable
    // value.
    for (int i = header_lines; i < header_lines + merged_lines; ++i) {
        // The prefix " 1987  3  4" covers the year (5 characters), month (3) and day (3) fields,
        // which are 11 characters in all.
        if (lines[static_cast<std::size_t>(i)].compare(0, date_columns.size(), date_columns) == 0) return lines[static_cast<std::size_t>(i)];
    }
    return "(none)";
}

// Every point holds `everywhere`, the site's point holds `at_site`.
auto values(int everywhere, int at_site) {
    // The lambda captures both numbers by copy, so it stays valid after values returns and can be
    // handed to grid_day_text.
    return [=](int row, int col) { return (row == 29 && col == 31) ? at_site : everywhere; };
}

// No grid file is written, yet the run succeeds and still writes every merged row, each without
// data.
TEST(SeriesRun, AllGridFilesEmpty) {
    TempDir dir;
    // The site is given with a comma and extra spaces, unlike the plain "52.0 5.0" form.
    const auto result = run_program(dir.path(), "52.10,   5.18\n");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string series = dir.read("timeseries.txt");
    const auto lines = lines_of(series);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(header_lines + merged_lines));
    EXPECT_EQ(lines[0], "  DAILY TOTAL OZONE FOR THE PERIOD JAN,1 1950 - MAR, 20 2009");
    EXPECT_EQ(lines[6], " *******************************************");
    EXPECT_EQ(lines[7], "  year mm dd jul o3_inter    o3_grid   index");
    // The day of year starts at 1, so January 1 has jul 1.
    EXPECT_EQ(lines[9], " 1950  1  1   1    -99.9     -99          0");
    EXPECT_EQ(lines.back(), " 2004 12 31 366    -99.9     -99          0");
    // 2000 is a leap year, so February 29 gets its own row, with jul 31 + 29 = 60.
    EXPECT_EQ(line_for(lines, " 2000  2 29"), " 2000  2 29  60    -99.9     -99          0");
    for (std::size_t i = header_lines; i < lines.size(); ++i) {
        // The 43 characters are the fields 5+3+3+4+9+8+11. substr(15) skips the date and jul
        // columns, leaving only the value columns.
        ASSERT_EQ(lines[i].size(), 43u) << i;
        ASSERT_EQ(lines[i].substr(15), "    -99.9     -99          0") << i;
    }
}

// kavrin4_new.txt feeds the model table and niwa_new.txt the first satellite table. At the site,
// the satellite's columns replace the model's where they are above 100, and index 1 marks that a
// satellite value was taken.
TEST(SeriesRun, SourcesMerged) {
    TempDir dir;
    dir.write("kavrin4_new.txt", grid_day_text(1987, 3, 4, values(320, 318)) + grid_day_text(1987, 3, 5, values(310, 310)) +
                                     grid_day_text(1987, 3, 7, values(330, 330)));
    dir.write("niwa_new.txt", grid_day_text(1987, 3, 4, values(300, 301)) +      // satellite wins both columns
                                  grid_day_text(1987, 3, 6, values(280, 281)) +  // satellite day without model day
                                  grid_day_text(1987, 3, 7, values(300, 100)) +  // estimate 100.0000076 is data, grid 100 is not
                                  grid_day_text(1960, 6, 1, values(250, 251)) + grid_day_text(1960, 6, 1, values(260, 261)));  // repeated date
    const auto result = run_program(dir.path(), site);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = lines_of(dir.read("timeseries.txt"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(header_lines + merged_lines));
    // The day before the first loaded day stays without data (jul 31 + 28 + 3 = 62), so loaded
    // days do not spill onto their neighbours.
    EXPECT_EQ(line_for(lines, " 1987  3  3"), " 1987  3  3  62    -99.9     -99          0");
    EXPECT_EQ(line_for(lines, " 1987  3  4"), " 1987  3  4  63    301.0     301          1");
    // Only the model has March 5, and its values are taken as they are, with index 0.
    EXPECT_EQ(line_for(lines, " 1987  3  5"), " 1987  3  5  64    310.0     310          0");
    EXPECT_EQ(line_for(lines, " 1987  3  6"), " 1987  3  6  65    281.0     281          1");
    // Each column is chosen on its own: the satellite estimate (just above 100) replaces the
    // model's 330.0, but the satellite grid value 100 is not above 100, so the model's 330 stays,
    // and index is still 1.
    EXPECT_EQ(line_for(lines, " 1987  3  7"), " 1987  3  7  66    100.0     330          1");
    // The later of the two June 1, 1960 days stands. Its jul is 31+29+31+30+31+1 = 153 in the leap
    // year 1960.
    EXPECT_EQ(line_for(lines, " 1960  6  1"), " 1960  6  1 153    261.0     261          1");
}

// omi_new.txt is not merged into the day slots. Each of its days becomes a row after the merged
// block, in the order the file holds them, and with index 1.
TEST(SeriesRun, SecondSatelliteAppended) {
    TempDir dir;
    dir.write("omi_new.txt", grid_day_text(2005, 1, 1, values(300, 320)) + grid_day_text(2005, 1, 2, values(300, 99)) +
                                 grid_day_text(1987, 3, 4, values(300, 0)) + grid_day_text(2005, 13, 1, values(300, 300)));
    const auto result = run_program(dir.path(), site);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = lines_of(dir.read("timeseries.txt"));
    // Three of the four omi days are appended, because the month-13 day is warned about and
    // dropped.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(header_lines + merged_lines + 3));
    EXPECT_EQ(line_for(lines, " 1987  3  4"), " 1987  3  4  63    -99.9     -99          0") << "merged days stay without data";
    const std::size_t appended = header_lines + merged_lines;
    EXPECT_EQ(lines[appended], " 2005  1  1   1    320.0     320          1");
    // A site value of 99 leaves the row without data, yet index is still 1 because it is an omi
    // row.
    EXPECT_EQ(lines[appended + 1], " 2005  1  2   2    -99.9     -99          1") << "estimate 99.0000076 is not data";
    // A site value of 0 gives no data either. The appended row for 1987-03-04 keeps its own jul,
    // 63.
    EXPECT_EQ(lines[appended + 2], " 1987  3  4  63    -99.9     -99          1") << "appended as read";
    EXPECT_NE(result.err.find("omi_new.txt: grid day dated 2005-13-01"), std::string::npos) << result.err;
}

// Each of these days has no slot: one falls before 1950-01-01, one has month 0, and one lies past
// the dates the tables take.
TEST(SeriesRun, DaysWithoutASlotAreSkippedWithAWarning) {
    TempDir dir;
    dir.write("kavrin4_new.txt", grid_day_text(1949, 12, 31, values(300, 300)) + grid_day_text(1987, 0, 4, values(300, 300)) +
                                     grid_day_text(2018, 6, 13, values(300, 300)) + grid_day_text(1950, 1, 1, values(300, 311)));
    const auto result = run_program(dir.path(), site);
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* date : {"1949-12-31", "1987-00-04", "2018-06-13"}) {
        EXPECT_NE(result.err.find(std::string("kavrin4_new.txt: grid day dated ") + date), std::string::npos) << result.err;
    }
    const auto lines = lines_of(dir.read("timeseries.txt"));
    // The valid 1950-01-01 day read after the skipped ones still fills the first row, with the
    // site's value 311.
    EXPECT_EQ(lines[header_lines], " 1950  1  1   1    311.0     311          0");
}

// Dates that are not in the calendar keep the legacy placing, byte for byte, with a
// warning: a model day on its day count's slot, an appended line as dated.
TEST(SeriesRun, DatesNotInTheCalendarAreWarned) {
    TempDir dir;
    dir.write("kavrin4_new.txt", grid_day_text(2003, 2, 30, values(300, 330)));
    dir.write("omi_new.txt", grid_day_text(2005, 3, 1, values(300, 301)) + grid_day_text(2005, 2, 29, values(300, 302)));
    const auto result = run_program(dir.path(), site);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = lines_of(dir.read("timeseries.txt"));
    // February 30, 2003 gets day of year 31 + 30 = 61, which is the slot of March 2 in a year that
    // is not a leap year.
    EXPECT_EQ(line_for(lines, " 2003  3  2"), " 2003  3  2  61    330.0     330          0");
    // February 29, 2005 gets jul 31 + 29 = 60. It is written after the March 1 row because
    // appended rows follow the read order.
    EXPECT_EQ(lines.back(), " 2005  2 29  60    302.0     302          1");
    for (const char* warning : {"kavrin4_new.txt: grid day dated 2003-02-30 is not a date of the calendar; its values stand on 2003-03-02",
                                "omi_new.txt: grid day dated 2005-02-29 is not a date of the calendar; its line is written as dated"}) {
        EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
    }
}

TEST(SeriesRun, InvalidCharacterInTheModelFileLeavesTheSeriesUntouched) {
    TempDir dir;
    std::string model = grid_day_text(1987, 3, 4, values(300, 300));
    model[265 * 3 + 21] = 'x';
    dir.write("kavrin4_new.txt", model);
    dir.write("timeseries.txt", "an old series\r\n");
    const auto result = run_program(dir.path(), site);
    // Status 4 is the run's failure code. The series file keeps its old bytes, and the closing
    // message is not printed.
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(result.err.find("kavrin4_new.txt, line 4, column 22"), std::string::npos) << result.err;
    EXPECT_EQ(dir.read("timeseries.txt"), "an old series\r\n");
    EXPECT_EQ(result.out.find("END OF CALCULATIONS"), std::string::npos);
}

// In `err`, `warning` follows `after` (when given), and `fault` follows `warning`.
void expect_told_in_order(const std::string& err, const std::string& after, const std::string& warning, const std::string& fault) {
    // The check compares the positions of the first occurrence of each text. An empty `after`
    // skips the first comparison.
    const std::size_t warned = err.find(warning);
    ASSERT_NE(warned, std::string::npos) << err;
    ASSERT_NE(err.find(fault), std::string::npos) << err;
    if (!after.empty()) {
        EXPECT_LT(err.find(after), warned) << err;
    }
    EXPECT_LT(warned, err.find(fault)) << err;
}

void files_read_together_are_told_in_file_order(int more_days) {
    TempDir dir;
    // The model opens with a month-0 day, which gives the warning that must come before its fault.
    std::string model = grid_day_text(1987, 0, 4, values(300, 300));
    // These are 200 March days, with day numbers cycling from 1 to 28.
    for (int day = 1; day <= 200; ++day) model += grid_day_text(1987, 3, 1 + day % 28, values(300, 300));
    const std::string filler = grid_day_text(1987, 4, 1, values(300, 300));
    for (int day = 0; day < more_days; ++day) model += filler;
    model[265 * 50 * 150 + 265 * 3 + 21] = 'x';
    std::string satellite = grid_day_text(1987, 13, 4, values(300, 300)) + grid_day_text(1987, 3, 4, values(300, 300));
    satellite[265 * 50 + 21] = 'y';
    std::string late =
        grid_day_text(2005, 13, 1, values(300, 300)) + grid_day_text(2005, 1, 1, values(300, 320)) + grid_day_text(2005, 1, 2, values(300, 321));
    // The omi fault is in its third day, so 2005-13-01 is warned about and 2005-01-01 is read
    // before the run fails.
    late[265 * 50 * 2 + 21] = 'z';
    dir.write("kavrin4_new.txt", model);
    dir.write("niwa_new.txt", satellite);
    dir.write("omi_new.txt", late);
    const std::string model_warning = "kavrin4_new.txt: grid day dated 1987-00-04";
    const std::string satellite_warning = "niwa_new.txt: grid day dated 1987-13-04";
    const auto result = run_program(dir.path(), site);
    EXPECT_EQ(result.status, 4);
    expect_told_in_order(result.err, "", model_warning, "invalid character 'x' in kavrin4_new.txt");
    // When the model fails, none of the later files' warnings or faults appear, even though those
    // files were read alongside it.
    EXPECT_EQ(result.err.find("niwa_new.txt"), std::string::npos) << "a later file's words follow the model's failure: " << result.err;
    EXPECT_EQ(result.err.find("omi_new.txt"), std::string::npos) << result.err;

    // Without a fault in the model, the satellite's warning follows the model's, then its fault.
    model[265 * 50 * 150 + 265 * 3 + 21] = ' ';
    // The model is written again with the 'x' replaced by a space, so the next run meets the
    // satellite's fault instead.
    dir.write("kavrin4_new.txt", model);
    const auto second = run_program(dir.path(), site);
    EXPECT_EQ(second.status, 4);
    expect_told_in_order(second.err, model_warning, satellite_warning, "invalid character 'y' in niwa_new.txt");
    EXPECT_EQ(second.err.find("omi_new.txt"), std::string::npos) << second.err;

    // Without a fault in either, the second satellite's warning and fault follow both
    // files' warnings, and its day read before the fault is appended.
    satellite[265 * 50 + 21] = ' ';
    // The satellite is written again without its fault, leaving only omi's.
    dir.write("niwa_new.txt", satellite);
    const auto third = run_program(dir.path(), site);
    EXPECT_EQ(third.status, 4);
    expect_told_in_order(third.err, satellite_warning, "omi_new.txt: grid day dated 2005-13-01", "invalid character 'z' in omi_new.txt");
    const auto lines = lines_of(dir.read("timeseries.txt"));
    // This failure still leaves a written series: the merged block plus the one omi day read
    // before the fault.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(header_lines + merged_lines + 1));
    EXPECT_EQ(lines.back(), " 2005  1  1   1    320.0     320          1");
}

// The three grid files are read at the same time, yet what they say is told in file
// order, and the first file's failure is the one reported, whichever file the run
// met first: the satellites' faults come before the model's here. A model of 17 MB
// is read in two parts, the satellites beside its second.
TEST(SeriesRun, FilesReadTogetherAreToldInFileOrder) {
    // With 1150 extra days the model is (1 + 200 + 1150) × 13250 = 17,900,750 bytes, large enough
    // to be read in two parts. With 0 it is 2,663,250 bytes.
    for (const int more_days : {0, 1150}) {
        SCOPED_TRACE(std::to_string(more_days) + " more model days");
        files_read_together_are_told_in_file_order(more_days);
    }
}

// Each old line is longer than a series line, and there are more of them, so any old bytes left
// past the new end would show up as extra lines.
TEST(SeriesRun, LongerOldSeriesIsCutAtClose) {
    TempDir dir;
    std::string old_series;
    for (int i = 0; i < 25000; ++i) old_series += " an old line of some length, longer than a series line\r\n";
    dir.write("timeseries.txt", old_series);
    const auto result = run_program(dir.path(), site);
    ASSERT_EQ(result.status, 0) << result.err;
    // The exact count shows that the file was cut to the new series' length.
    EXPECT_EQ(lines_of(dir.read("timeseries.txt")).size(), static_cast<std::size_t>(header_lines + merged_lines));
}

TEST(SeriesRun, SiteWithoutGridPointEndsTheRunBeforeTheSeries) {
    TempDir dir;
    dir.write("timeseries.txt", "an old series\r\n");
    // A latitude of 1100 has no grid point. The run ends with status 4 before the series file is
    // opened for writing.
    const auto result = run_program(dir.path(), "1100 5\n");
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(result.err.find("no grid point"), std::string::npos) << result.err;
    EXPECT_EQ(dir.read("timeseries.txt"), "an old series\r\n");
}

}  // namespace
}  // namespace ozone
