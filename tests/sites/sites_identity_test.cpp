// SPDX-License-Identifier: Apache-2.0
// Every output of the many-sites command against the series program, site by site,
// over grid files with damaged, out-of-order and repeated days.
#include <gtest/gtest.h>

#ifdef OZONE_HAVE_NETCDF
#include <netcdf.h>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <type_traits>
#include <vector>

#include "series/calendar.h"
#include "sites/sites_fixture.h"
#include "support/launch.h"
#include "text/field_format.h"

namespace ozone {
namespace {

using testing::fixture_sites;
using testing::TempDir;

constexpr std::size_t header_lines = 9;

struct TextRow {
    int year, month, day, jul;
    std::string o3_inter;  // as printed, blanks dropped
    int o3_grid;
    int index;
};

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first);
}

std::vector<TextRow> rows_of(const std::string& series) {
    std::vector<TextRow> rows;
    std::istringstream in(series);
    std::size_t number = 0;
    for (std::string line; std::getline(in, line); ++number) {
        if (number < header_lines) continue;
        rows.push_back({std::stoi(line.substr(1, 4)), std::stoi(line.substr(6, 2)), std::stoi(line.substr(9, 2)), std::stoi(line.substr(12, 3)),
                        trimmed(line.substr(19, 5)), std::stoi(line.substr(29, 3)), std::stoi(line.substr(42, 1))});
    }
    return rows;
}

std::string csv_field(const std::string& name) {
    if (name.find_first_of(",\"") == std::string::npos) return name;
    std::string field = "\"";
    for (const char c : name) field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

bool missing(const std::string& printed) { return std::stod(printed) < 100.0; }

// The series program's file for one site, run in a folder of its own.
std::string series_of(const TempDir& data, const testing::FixtureSite& site) {
    TempDir run;
    for (const char* grid : {"kavrin4_new.txt", "niwa_new.txt", "omi_new.txt"}) std::filesystem::copy_file(data / grid, run / grid);
    const auto result = testing::run_program(run.path(), std::string(site.lat) + " " + site.lon + "\n");
    EXPECT_EQ(result.status, 0) << site.name << ": " << result.err;
    return run.read("timeseries.txt");
}

class SitesIdentity : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new TempDir;
        testing::write_fixture_grids(*data_);
        std::string list = "lat,name,lon\n";
        for (const auto& site : fixture_sites) list += std::string(site.lat) + "," + csv_field(site.name) + "," + site.lon + "\n";
        data_->write("sites.csv", list);
        std::vector<std::string> arguments = {"sites.csv", "--text", "out", "--csv=out.csv", "-j3", "--quiet"};
#ifdef OZONE_HAVE_NETCDF
        arguments.insert(arguments.end(), {"--netcdf", "out.nc"});
        // Alone, the NetCDF file is made band by band of days across all stations:
        // here of many copies of the sites, in parts of several groups of stations.
        std::string copies = "name,lat,lon\n";
        for (std::size_t copy = 0; copy < banded_copies; ++copy) {
            for (const auto& site : fixture_sites)
                copies += csv_field(site.name + (" " + std::to_string(copy))) + "," + site.lat + "," + site.lon + "\n";
        }
        data_->write("copies.csv", copies);
        banded_ = new testing::ProgramResult(testing::run_sites(data_->path(), {"copies.csv", "--netcdf", "banded.nc", "-j3", "--quiet"}));
#endif
        result_ = new testing::ProgramResult(testing::run_sites(data_->path(), arguments));
        series_ = new std::map<std::string, std::string>;
        for (const auto& site : fixture_sites) (*series_)[site.name] = series_of(*data_, site);
    }
    static void TearDownTestSuite() {
        delete data_;
        delete result_;
        delete banded_;
        delete series_;
    }

    // Enough copies for 9 groups of 64 stations: two parts of a band, the last of one group.
    static constexpr std::size_t banded_copies = 57;
    static TempDir* data_;
    static testing::ProgramResult* result_;
    static testing::ProgramResult* banded_;
    static std::map<std::string, std::string>* series_;
};

TempDir* SitesIdentity::data_ = nullptr;
testing::ProgramResult* SitesIdentity::result_ = nullptr;
testing::ProgramResult* SitesIdentity::banded_ = nullptr;
std::map<std::string, std::string>* SitesIdentity::series_ = nullptr;

TEST_F(SitesIdentity, RunsWithTheSeriesProgramsWarnings) {
    EXPECT_EQ(result_->status, 0) << result_->err;
    EXPECT_EQ(result_->out, "");
    for (const char* warning : {"ozone_sites: warning: kavrin4_new.txt: grid day dated 1987-13-01 has no valid month; skipped",
                                "ozone_sites: warning: omi_new.txt: grid day dated 2005-00-05 has no valid month; skipped",
                                "ozone_sites: warning: omi_new.txt: grid day dated 2120-06-01 lies outside 1950-01-01 to 2099-12-31"}) {
        EXPECT_NE(result_->err.find(warning), std::string::npos) << result_->err;
    }
    for (const auto& entry : std::filesystem::directory_iterator(data_->path())) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary file stayed: " << entry.path();
    }
}

TEST_F(SitesIdentity, TextSeriesAreByteIdentical) {
    for (const auto& site : fixture_sites) {
        const std::string& expected = series_->at(site.name);
        ASSERT_GT(expected.size(), 900'000u) << site.name;
        EXPECT_TRUE(data_->read(std::string("out/") + site.name + ".txt") == expected) << site.name;
    }
}

// The CSV without its method column, which the series does not show (see
// SitesMethod), and that column empty exactly where o3_inter is.
TEST_F(SitesIdentity, CsvHoldsTheSeriesRows) {
    std::string expected = "name,date,o3_inter,o3_grid,source\n";
    for (const auto& site : fixture_sites) {
        for (const TextRow& row : rows_of(series_->at(site.name))) {
            if (row.year > 2099) continue;
            char date[48];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", row.year, row.month, row.day);
            const bool no_value = missing(row.o3_inter) && row.o3_grid < 100;
            expected += csv_field(site.name) + "," + date + "," + (missing(row.o3_inter) ? "" : row.o3_inter) + "," +
                        (row.o3_grid < 100 ? "" : std::to_string(row.o3_grid)) + "," + (no_value ? "" : std::to_string(row.index)) + "\n";
        }
    }
    std::istringstream csv(data_->read("out.csv"));
    std::string without_method;
    for (std::string line; std::getline(csv, line);) {
        const std::size_t last = line.rfind(',');
        const std::string method = line.substr(last + 1);
        without_method += line.substr(0, last) + "\n";
        if (line.starts_with("name,")) {
            EXPECT_EQ(method, "o3_inter_method");
            continue;
        }
        // From the right: date, o3_inter, o3_grid, source, method; a name may hold commas.
        std::size_t inter_end = last;
        for (int field = 0; field < 2; ++field) inter_end = line.rfind(',', inter_end - 1);
        const std::size_t inter_start = line.rfind(',', inter_end - 1) + 1;
        ASSERT_TRUE(method == "0" || method == "1" || method.empty()) << line;
        ASSERT_EQ(method.empty(), inter_start == inter_end) << line;
    }
    EXPECT_TRUE(without_method == expected) << "the CSV differs from the series";
}

// Grid files in date order, as real files are: 100 days from 1987-01-01, over two
// tiles of days that the many-sites command stores together. The satellite lacks
// the point 52N 5E on every tenth day, so that the model's value is read on those
// days alone, and its other days are estimated one by one.
void write_grids_in_order(const TempDir& dir) {
    std::string model;
    std::string satellite;
    int number = 0;
    walk_calendar([&](std::int32_t year, std::int32_t month, std::int32_t day) {
        if (year < 1987) return true;
        if (number == 100) return false;
        model += testing::fixture_day(year, month, day, number);
        // Day numbers that are multiples of 3 lack the point (fixture_value).
        satellite += testing::fixture_day(year, month, day, number % 10 == 0 ? 3 * number : 3 * number + 1);
        ++number;
        return true;
    });
    dir.write("kavrin4_new.txt", model);
    dir.write("niwa_new.txt", satellite);
    dir.write("omi_new.txt", testing::fixture_day(2005, 1, 1, 1) + testing::fixture_day(2005, 1, 2, 2));
}

TEST(SitesInOrder, TextSeriesAreByteIdentical) {
    TempDir dir;
    write_grids_in_order(dir);
    std::string list = "lat,name,lon\n";
    for (const auto& site : fixture_sites) list += std::string(site.lat) + "," + csv_field(site.name) + "," + site.lon + "\n";
    dir.write("sites.csv", list);
    const testing::ProgramResult result = testing::run_sites(dir.path(), {"sites.csv", "--text", "out", "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const auto& site : fixture_sites) {
        EXPECT_TRUE(dir.read(std::string("out/") + site.name + ".txt") == series_of(dir, site)) << site.name;
    }
}

// How each day's estimate was made, for a site at 52.10N 5.18E: its nearest point
// (52N 5E) is also the south-western corner of its cell.
struct MethodDay {
    const char* date;
    const char* csv;  // the CSV line after the name
    int source;       // in the NetCDF file, fill as byte_fill
    int method;
    const char* why;
};
constexpr int byte_fill = -127;  // NetCDF's default fill for a byte
constexpr MethodDay method_days[] = {
    {"1987-03-01", "1987-03-01,300.0,300,0,0", 0, 0, "four valid corners: bilinear"},
    {"1987-03-02", "1987-03-02,320.0,320,1,0", 1, 0, "the satellite's bilinear estimate stands over the model's nearest point"},
    {"1987-03-03", "1987-03-03,325.9,330,0,0", 0, 0, "a corner of exactly 100 is valid"},
    {"1987-03-04", "1987-03-04,,,,", byte_fill, byte_fill, "the nearest point lacks data: no value, no source, no method"},
    {"1987-03-05", "1987-03-05,,,,", byte_fill, byte_fill, "no day at all"},
    {"2005-01-01", "2005-01-01,340.0,340,1,1", 1, 1, "a corner lacks data: the nearest point"},
};

// The cell's corners are rows 28 (53N) and 29 (52N), columns 31 (5E) and 32 (6E).
std::string method_day(int year, int month, int day, int everywhere, int row, int col, int there) {
    return testing::grid_day_text(year, month, day, [=](int r, int c) { return r == row && c == col ? there : everywhere; });
}

TEST(SitesMethod, EachDaysMethodAndSource) {
    TempDir dir;
    dir.write("kavrin4_new.txt", method_day(1987, 3, 1, 300, 0, 0, 0) + method_day(1987, 3, 2, 310, 28, 32, 99) +
                                     method_day(1987, 3, 3, 330, 28, 32, 100) + method_day(1987, 3, 4, 300, 29, 31, 50));
    dir.write("niwa_new.txt", method_day(1987, 3, 2, 320, 0, 0, 0));
    dir.write("omi_new.txt", method_day(2005, 1, 1, 340, 28, 32, 99));
    dir.write("sites.csv", "name,lat,lon\nsite,52.10,5.18\n");
    std::vector<std::string> arguments = {"sites.csv", "--csv", "out.csv", "-q"};
#ifdef OZONE_HAVE_NETCDF
    arguments.insert(arguments.end(), {"--netcdf", "out.nc"});
#endif
    const auto result = testing::run_sites(dir.path(), arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string csv = dir.read("out.csv");
    for (const MethodDay& day : method_days) {
        const std::size_t at = csv.find(std::string("\nsite,") + day.date);
        EXPECT_EQ(csv.substr(at + 6, csv.find('\n', at + 1) - at - 6), day.csv) << day.why;
    }
#ifdef OZONE_HAVE_NETCDF
    int file = -1;
    ASSERT_EQ(nc_open((dir / "out.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
    int source = -1, method = -1;
    ASSERT_EQ(nc_inq_varid(file, "source", &source), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(file, "o3_inter_method", &method), NC_NOERR);
    for (const MethodDay& day : method_days) {
        int year = 0, month = 0, date = 0;
        std::sscanf(day.date, "%d-%d-%d", &year, &month, &date);
        const std::size_t at[2] = {static_cast<std::size_t>(day_index(year, julianday(year, month, date)) - 1), 0};
        signed char from = 0, how = 0;
        ASSERT_EQ(nc_get_var1_schar(file, source, at, &from), NC_NOERR);
        ASSERT_EQ(nc_get_var1_schar(file, method, at, &how), NC_NOERR);
        EXPECT_EQ(from, day.source) << day.why;
        EXPECT_EQ(how, day.method) << day.why;
    }
    nc_close(file);
#endif
}

// A second-satellite day on a date that is not in the calendar stays in the text
// series as dated, and never takes the real day's place in the dated outputs: read
// after 2005-03-01, 2005-02-29 would stand on that date's index.
TEST(SitesDates, ADayNotInTheCalendarNeverTakesARealDaysPlace) {
    TempDir dir;
    dir.write("omi_new.txt", method_day(2005, 3, 1, 301, 0, 0, 0) + method_day(2005, 2, 29, 302, 0, 0, 0));
    dir.write("sites.csv", "name,lat,lon\nsite,52,5\n");
    std::vector<std::string> arguments = {"sites.csv", "--csv", "out.csv", "--text", "series", "-q"};
#ifdef OZONE_HAVE_NETCDF
    arguments.insert(arguments.end(), {"--netcdf", "out.nc"});
#endif
    const auto result = testing::run_sites(dir.path(), arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("omi_new.txt: grid day dated 2005-02-29 is not a date of the calendar; its line is written as dated in the text "
                              "series, and left out of the NetCDF and CSV outputs"),
              std::string::npos)
        << result.err;
    const std::string csv = dir.read("out.csv");
    EXPECT_TRUE(csv.ends_with("\nsite,2005-03-01,301.0,301,1,0\n")) << csv.substr(csv.size() - 200);
    EXPECT_EQ(csv.find("302"), std::string::npos);
    EXPECT_TRUE(
        dir.read("series/site.txt").ends_with(" 2005  3  1  60    301.0     301          1\r\n 2005  2 29  60    302.0     302          1\r\n"));
#ifdef OZONE_HAVE_NETCDF
    int file = -1;
    ASSERT_EQ(nc_open((dir / "out.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
    int o3_inter = -1;
    ASSERT_EQ(nc_inq_varid(file, "o3_inter", &o3_inter), NC_NOERR);
    const std::size_t at[2] = {static_cast<std::size_t>(day_index(2005, julianday(2005, 3, 1)) - 1), 0};
    float value = 0.0f;
    ASSERT_EQ(nc_get_var1_float(file, o3_inter, at, &value), NC_NOERR);
    EXPECT_EQ(value, 301.0f);
    int time = -1;
    std::size_t times = 0;
    ASSERT_EQ(nc_inq_dimid(file, "time", &time), NC_NOERR);
    ASSERT_EQ(nc_inq_dimlen(file, time, &times), NC_NOERR);
    EXPECT_EQ(times, at[0] + 1) << "the time axis ends at the last real day";
    nc_close(file);
#endif
}

// What a site outside the grid gets: the edge's values, none at all (its days stay,
// every value missing), or the run refuses it; a site inside is the same in each.
TEST(SitesOutsideGrid, EdgeMissingOrError) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    // One thread, the site outside first: the site after it is built on the same tables.
    dir.write("sites.csv", "name,lat,lon\nIzana,28.31,-16.5\ninside,52.10,5.18\n");
    const auto run = [&](const char* policy) {
        return testing::run_sites(
            dir.path(), {"sites.csv", "--csv", std::string(policy) + ".csv", "--text", std::string(policy), "-q", "-j1", "--outside-grid", policy});
    };
    const auto edge = run("edge");
    ASSERT_EQ(edge.status, 0) << edge.err;
    const auto missing = run("missing");
    ASSERT_EQ(missing.status, 0) << missing.err;
    EXPECT_NE(missing.err.find("'Izana' (28.31, -16.5) lies outside the grid (31N-80N, 25W-35E); it gets no values (--outside-grid missing)"),
              std::string::npos)
        << missing.err;
    const auto rows_of = [&](const std::string& csv, const std::string& site) {
        std::vector<std::string> rows;
        std::istringstream lines(dir.read(csv));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(site + ",")) rows.push_back(line);
        }
        return rows;
    };
    EXPECT_EQ(rows_of("edge.csv", "inside"), rows_of("missing.csv", "inside"));
    const std::vector<std::string> edge_rows = rows_of("edge.csv", "Izana");
    const std::vector<std::string> missing_rows = rows_of("missing.csv", "Izana");
    ASSERT_EQ(edge_rows.size(), missing_rows.size());
    EXPECT_NE(std::count_if(edge_rows.begin(), edge_rows.end(), [](const std::string& row) { return !row.ends_with(",,,,"); }), 0);
    for (const std::string& row : missing_rows) EXPECT_TRUE(row.ends_with(",,,,")) << row;
    EXPECT_TRUE(dir.read("edge/inside.txt") == dir.read("missing/inside.txt"));
    // Every line of the text series carries the missing markers.
    std::istringstream series(dir.read("missing/Izana.txt"));
    std::size_t lines = 0;
    for (std::string line; std::getline(series, line);) {
        if (++lines <= header_lines) continue;
        EXPECT_EQ(line.substr(19, 5) + line.substr(29, 3), "-99.9-99") << line;
    }
    EXPECT_GT(lines, 20089u);
    const auto error = run("error");
    EXPECT_EQ(error.status, 4);
    EXPECT_NE(error.err.find("which --outside-grid error (--strict) refuses"), std::string::npos) << error.err;
}

#ifdef OZONE_HAVE_NETCDF
TEST_F(SitesIdentity, NetcdfHoldsEachDatesLastRow) {
    int file = -1;
    ASSERT_EQ(nc_open((data_->path() / "out.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
    std::size_t stations = 0;
    std::size_t times = 0;
    int dim = -1;
    ASSERT_EQ(nc_inq_dimid(file, "station", &dim), NC_NOERR);
    nc_inq_dimlen(file, dim, &stations);
    ASSERT_EQ(nc_inq_dimid(file, "time", &dim), NC_NOERR);
    nc_inq_dimlen(file, dim, &times);
    ASSERT_EQ(stations, std::size(fixture_sites));
    EXPECT_EQ(times, static_cast<std::size_t>(day_index(2005, julianday(2005, 2, 1)))) << "to the last dated day";

    int o3_inter = -1, o3_grid = -1, source = -1, names = -1;
    ASSERT_EQ(nc_inq_varid(file, "o3_inter", &o3_inter), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(file, "o3_grid", &o3_grid), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(file, "source", &source), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(file, "station_name", &names), NC_NOERR);
    std::size_t name_length = 0;
    ASSERT_EQ(nc_inq_dimid(file, "station_name_strlen", &dim), NC_NOERR);
    nc_inq_dimlen(file, dim, &name_length);
    for (std::size_t s = 0; s < stations; ++s) {
        const auto& site = fixture_sites[s];
        std::string name(name_length, '\0');
        const std::size_t name_start[2] = {s, 0};
        const std::size_t name_count[2] = {1, name_length};
        ASSERT_EQ(nc_get_vara_text(file, names, name_start, name_count, name.data()), NC_NOERR);
        EXPECT_STREQ(name.c_str(), site.name);

        std::vector<float> inter(times);
        std::vector<short> grid(times);
        std::vector<signed char> from(times);
        const std::size_t start[2] = {0, s};
        const std::size_t count[2] = {times, 1};
        ASSERT_EQ(nc_get_vara_float(file, o3_inter, start, count, inter.data()), NC_NOERR);
        ASSERT_EQ(nc_get_vara_short(file, o3_grid, start, count, grid.data()), NC_NOERR);
        ASSERT_EQ(nc_get_vara_schar(file, source, start, count, from.data()), NC_NOERR);

        // Each date's last row; dates without a row stay at the fill values.
        std::map<std::size_t, TextRow> last_row;
        for (const TextRow& row : rows_of(series_->at(site.name))) {
            const auto index = static_cast<std::size_t>(day_index(row.year, row.jul));
            if (index <= times) last_row.insert_or_assign(index - 1, row);
        }
        for (std::size_t t = 0; t < times; ++t) {
            const auto found = last_row.find(t);
            if (found == last_row.end()) {
                ASSERT_TRUE(inter[t] == NC_FILL_FLOAT && grid[t] == NC_FILL_SHORT && from[t] == NC_FILL_BYTE) << site.name << " day " << t;
                continue;
            }
            const TextRow& row = found->second;
            std::string printed;
            if (inter[t] != NC_FILL_FLOAT) append_fixed_field(printed, inter[t], 5, 1);
            ASSERT_EQ(trimmed(printed), missing(row.o3_inter) ? "" : row.o3_inter) << site.name << " day " << t;
            ASSERT_EQ(grid[t], row.o3_grid < 100 ? NC_FILL_SHORT : row.o3_grid) << site.name << " day " << t;
            const bool no_value = missing(row.o3_inter) && row.o3_grid < 100;
            ASSERT_EQ(from[t], no_value ? NC_FILL_BYTE : row.index) << site.name << " day " << t;
        }
    }
    nc_close(file);
}

// A data variable whole, time by station, as the file's own type.
template <typename Value>
std::vector<Value> whole_variable(int file, const char* name, std::size_t times, std::size_t stations) {
    int id = -1;
    EXPECT_EQ(nc_inq_varid(file, name, &id), NC_NOERR) << name;
    std::vector<Value> values(times * stations);
    const std::size_t start[2] = {0, 0};
    const std::size_t count[2] = {times, stations};
    int status = NC_NOERR;
    if constexpr (std::is_same_v<Value, float>) status = nc_get_vara_float(file, id, start, count, values.data());
    if constexpr (std::is_same_v<Value, short>) status = nc_get_vara_short(file, id, start, count, values.data());
    if constexpr (std::is_same_v<Value, signed char>) status = nc_get_vara_schar(file, id, start, count, values.data());
    EXPECT_EQ(status, NC_NOERR) << name;
    return values;
}

std::size_t dimension_length(int file, const char* name) {
    int dim = -1;
    std::size_t length = 0;
    EXPECT_EQ(nc_inq_dimid(file, name, &dim), NC_NOERR) << name;
    nc_inq_dimlen(file, dim, &length);
    return length;
}

// Every data variable of the file `made`, station s, holds what the file `expected`
// holds at station s % its stations, day by day, bit for bit.
void expect_same_values(const std::filesystem::path& expected_path, const std::filesystem::path& made_path) {
    int expected_file = -1, made_file = -1;
    ASSERT_EQ(nc_open(expected_path.c_str(), NC_NOWRITE, &expected_file), NC_NOERR);
    ASSERT_EQ(nc_open(made_path.c_str(), NC_NOWRITE, &made_file), NC_NOERR);
    const std::size_t times = dimension_length(expected_file, "time");
    const std::size_t expected_stations = dimension_length(expected_file, "station");
    const std::size_t stations = dimension_length(made_file, "station");
    ASSERT_EQ(dimension_length(made_file, "time"), times);
    const auto same = [&](auto value, const char* name) {
        using Value = decltype(value);
        const std::vector<Value> expected = whole_variable<Value>(expected_file, name, times, expected_stations);
        const std::vector<Value> made = whole_variable<Value>(made_file, name, times, stations);
        for (std::size_t t = 0; t < times; ++t) {
            for (std::size_t s = 0; s < stations; ++s) {
                ASSERT_EQ(std::memcmp(&made[t * stations + s], &expected[t * expected_stations + s % expected_stations], sizeof(Value)), 0)
                    << name << ", day " << t << ", station " << s;
            }
        }
    };
    same(float{}, "o3_inter");
    same(short{}, "o3_grid");
    same(static_cast<signed char>(0), "source");
    same(static_cast<signed char>(0), "o3_inter_method");
    nc_close(expected_file);
    nc_close(made_file);
}

// The file made band by band, alone, holds for every copy of a site what the file
// made site by site, beside the other outputs, holds for the site.
TEST_F(SitesIdentity, NetcdfMadeByBandsHoldsTheSameValues) {
    ASSERT_EQ(banded_->status, 0) << banded_->err;
    expect_same_values(data_->path() / "out.nc", data_->path() / "banded.nc");
}

// Copies of the fixture sites enough for bands of 256 days: with 513 stations, band
// 53 begins on 1987-02-24.
std::string list_for_bands() {
    std::string list = "name,lat,lon\n";
    for (std::size_t s = 0; s < 513; ++s) {
        const auto& site = fixture_sites[s % std::size(fixture_sites)];
        list += "site " + std::to_string(s) + "," + site.lat + "," + site.lon + "\n";
    }
    return list;
}

// The file made band by band, alone, against the file made site by site beside the CSV.
void expect_bands_hold_the_same_values(const TempDir& dir) {
    dir.write("sites.csv", list_for_bands());
    const testing::ProgramResult banded = testing::run_sites(dir.path(), {"sites.csv", "--netcdf", "banded.nc", "-j3", "--quiet"});
    ASSERT_EQ(banded.status, 0) << banded.err;
    const testing::ProgramResult whole = testing::run_sites(dir.path(), {"sites.csv", "--netcdf", "whole.nc", "--csv", "all.csv", "-j3", "--quiet"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    expect_same_values(dir / "whole.nc", dir / "banded.nc");
}

// Days on both sides of the bands' borders, out of order and repeated, in all three
// files, and the first and last bands: the same values either way.
TEST(SitesBands, DaysAcrossTheBordersOfBands) {
    TempDir dir;
    using testing::fixture_day;
    std::string model = fixture_day(1950, 1, 1, 1);
    for (int day = 20; day <= 28; ++day) model += fixture_day(1987, 2, day, day);
    model += fixture_day(1987, 2, 23, 40) + fixture_day(1987, 3, 1, 41) + fixture_day(1987, 2, 24, 42);
    std::string satellite;
    for (int day = 27; day >= 21; --day) satellite += fixture_day(1987, 2, day, day + 60);
    dir.write("kavrin4_new.txt", model);
    dir.write("niwa_new.txt", satellite + fixture_day(1987, 2, 24, 70));
    dir.write("omi_new.txt",
              fixture_day(1987, 2, 23, 80) + fixture_day(1987, 2, 24, 81) + fixture_day(2005, 1, 1, 82) + fixture_day(1987, 2, 23, 83));
    expect_bands_hold_the_same_values(dir);
}

// Files in date order: the band that begins on 1987-02-24 begins inside a tile of days
// stored together.
TEST(SitesBands, DaysInOrderAcrossTheBorderOfABand) {
    TempDir dir;
    write_grids_in_order(dir);
    expect_bands_hold_the_same_values(dir);
}
#endif

}  // namespace
}  // namespace ozone
