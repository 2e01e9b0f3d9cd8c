// SPDX-License-Identifier: Apache-2.0
// --from and --to: every output of a run limited to a period holds exactly the
// period's part of what the run without one writes, its time axis included.
#include <gtest/gtest.h>

#ifdef OZONE_HAVE_NETCDF
#include <netcdf.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "sites/sites_fixture.h"
#include "support/launch.h"

namespace ozone {
namespace {

using testing::fixture_day;
using testing::run_sites;
using testing::TempDir;

// Days on both sides of the period's ends in all three files, some out of order; the
// second satellite's days run past the period's end.
void write_grids(const TempDir& dir) {
    std::string model = fixture_day(1950, 1, 1, 1);
    for (int day = 18; day <= 28; ++day) model += fixture_day(1987, 2, day, day);
    model += fixture_day(1987, 3, 1, 41) + fixture_day(1987, 2, 21, 43);
    std::string satellite;
    for (int day = 25; day >= 19; --day) satellite += fixture_day(1987, 2, day, day + 60);
    dir.write("kavrin4_new.txt", model);
    dir.write("niwa_new.txt", satellite);
    dir.write("omi_new.txt", fixture_day(1987, 2, 20, 80) + fixture_day(2004, 12, 31, 81) + fixture_day(2005, 1, 1, 82) +
                                 fixture_day(2005, 1, 2, 83) + fixture_day(2005, 1, 3, 84));
}

// Sites enough for the NetCDF file alone to be made in bands of days.
std::string site_list() {
    std::string list = "name,lat,lon,woudc_id\n";
    for (std::size_t s = 0; s < 513; ++s) {
        const auto& site = testing::fixture_sites[s % std::size(testing::fixture_sites)];
        list += "site " + std::to_string(s) + "," + site.lat + "," + site.lon + "," + std::to_string(s) + "\n";
    }
    return list;
}

// Ground values of station 1 before, on the ends of and after the period.
const std::string ground = "id,date,o3\n1,1987-02-21,300\n1,1987-02-22,301\n1,1987-02-25,302\n1,2005-01-01,303\n1,2005-01-02,304\n";

constexpr const char* from = "1987-02-22";
constexpr const char* to = "2005-01-01";

bool in_period(const std::string& date) { return date >= from && date <= to; }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The CSV's lines of days in the period, the header kept.
std::string csv_in_period(const std::string& csv) {
    std::string kept;
    for (const std::string& line : lines_of(csv)) {
        const std::size_t comma = line.find(',', line.find("site ") == 0 ? 0 : line.size());
        if (line.starts_with("name,") || in_period(line.substr(comma + 1, 10))) kept += line + "\n";
    }
    return kept;
}

// A series file's lines of days in the period, its header kept.
std::string series_in_period(const std::string& series) {
    std::string kept;
    for (const std::string& line : lines_of(series)) {
        int year = 0, month = 0, day = 0;
        if (std::sscanf(line.c_str(), "%d %d %d", &year, &month, &day) == 3) {
            char date[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
            if (!in_period(date)) continue;
        }
        kept += line + "\n";
    }
    return kept;
}

// The whole run and the period's runs: beside the other outputs and the NetCDF
// file alone, which is then made in bands that begin on the period's first day.
TEST(SitesPeriod, EveryOutputHoldsThePeriodsPartOfTheWholeRun) {
    TempDir dir;
    write_grids(dir);
    dir.write("sites.csv", site_list());
    dir.write("ground.csv", ground);
    const std::vector<std::string> all_outputs = {"sites.csv", "--ground", "ground.csv", "-q", "-j3"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = all_outputs;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    const auto whole = run_sites(dir.path(), with({"--text", "whole", "--csv", "whole.csv", "--compare", "whole-cmp.csv", "--netcdf", "whole.nc"}));
    ASSERT_EQ(whole.status, 0) << whole.err;
    const auto part = run_sites(
        dir.path(), with({"--from", from, "--to", to, "--text", "part", "--csv", "part.csv", "--compare", "part-cmp.csv", "--netcdf", "part.nc"}));
    ASSERT_EQ(part.status, 0) << part.err;
    const auto banded = run_sites(dir.path(), with({"--from", from, "--to", to, "--netcdf", "banded.nc"}));
    ASSERT_EQ(banded.status, 0) << banded.err;

    EXPECT_EQ(dir.read("part.csv"), csv_in_period(dir.read("whole.csv")));
    for (const char* site : {"site 1", "site 4", "site 7"}) {
        EXPECT_EQ(dir.read(std::string("part/") + site + ".txt"), series_in_period(dir.read(std::string("whole/") + site + ".txt"))) << site;
    }
    // Station 1's pairs on 1987-02-22, 1987-02-25 and 2005-01-01 only.
    const std::string compared = dir.read("part-cmp.csv");
    EXPECT_NE(compared.find(",all,3,"), std::string::npos) << compared;
    EXPECT_NE(compared.find(",all,3,,,,,,,,,1987-02-22,2005-01-01,\n"), std::string::npos) << compared;
    EXPECT_NE(dir.read("whole-cmp.csv").find(",all,5,"), std::string::npos);

#ifdef OZONE_HAVE_NETCDF
    // Each variable's values of the period's days, as raw bytes, and the time axis.
    const auto period_values = [](const std::filesystem::path& path, bool slice) {
        int file = -1;
        EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &file), NC_NOERR) << path;
        int time_id = -1, time_dim = -1, station_dim = -1;
        std::size_t times = 0, stations = 0;
        nc_inq_varid(file, "time", &time_id);
        nc_inq_dimid(file, "time", &time_dim);
        nc_inq_dimid(file, "station", &station_dim);
        nc_inq_dimlen(file, time_dim, &times);
        nc_inq_dimlen(file, station_dim, &stations);
        std::vector<int> axis(times);
        nc_get_var_int(file, time_id, axis.data());
        // Days since 1950-01-01 of the period's ends.
        constexpr int first_day = 13566, last_day = 20089;
        std::size_t begin = 0;
        while (slice && begin < times && axis[begin] < first_day) ++begin;
        std::size_t end = begin;
        while (end < times && (!slice || axis[end] <= last_day)) ++end;
        std::vector<std::string> values = {std::string(reinterpret_cast<const char*>(axis.data() + begin), (end - begin) * sizeof(int))};
        for (const char* name : {"o3_inter", "o3_grid", "source", "o3_inter_method", "ground_o3"}) {
            int id = -1;
            nc_type type = 0;
            std::size_t size = 0;
            EXPECT_EQ(nc_inq_varid(file, name, &id), NC_NOERR) << name;
            nc_inq_vartype(file, id, &type);
            nc_inq_type(file, type, nullptr, &size);
            std::string bytes((end - begin) * stations * size, '\0');
            const std::size_t start[2] = {begin, 0};
            const std::size_t count[2] = {end - begin, stations};
            EXPECT_EQ(nc_get_vara(file, id, start, count, bytes.data()), NC_NOERR) << name;
            values.push_back(bytes);
        }
        char coverage[2][16] = {};
        nc_get_att_text(file, NC_GLOBAL, "time_coverage_start", coverage[0]);
        nc_get_att_text(file, NC_GLOBAL, "time_coverage_end", coverage[1]);
        values.push_back(std::string(coverage[0]) + " " + coverage[1]);
        nc_close(file);
        return values;
    };
    std::vector<std::string> expected = period_values(dir / "whole.nc", true);
    expected.back() = std::string(from) + " " + to;
    EXPECT_EQ(expected[0].size(), (20089 - 13566 + 1) * sizeof(int));
    EXPECT_TRUE(period_values(dir / "part.nc", false) == expected);
    EXPECT_TRUE(period_values(dir / "banded.nc", false) == expected);
#endif
}

// A period that cannot be is said before any work; one after the series' last day
// once the grid files tell it, with nothing written.
TEST(SitesPeriod, PeriodsThatCannotBe) {
    TempDir dir;
    write_grids(dir);
    dir.write("sites.csv", "name,lat,lon\nA,52.1,5.18\n");
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {{"--from", "2005-02-30"}, 2, "--from 2005-02-30: no day 30 in February 2005"},
        {{"--to", "2004-13-01"}, 2, "--to 2004-13-01: no month 13"},
        {{"--from", "1949-12-31"}, 2, "--from wants a date from 1950-01-01 to 2099-12-31, not 1949-12-31"},
        {{"--from", "1987-3-1"}, 2, "--from wants a date YYYY-MM-DD, not '1987-3-1'"},
        {{"--from", "2000-01-02", "--to", "2000-01-01"}, 2, "--from 2000-01-02 lies after --to 2000-01-01"},
        {{"--from", "2005-01-04"}, 2, "the period from --from 2005-01-04 holds no day of the series, which ends on 2005-01-03; nothing written"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"sites.csv", "--csv", "out.csv", "-q"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = run_sites(dir.path(), arguments);
        EXPECT_EQ(result.status, c.status) << c.said;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.csv")) << c.said;
    }
    const auto last_day = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "-q", "--from", "2005-01-03"});
    ASSERT_EQ(last_day.status, 0) << last_day.err;
    EXPECT_TRUE(dir.read("out.csv").starts_with("name,date,o3_inter,o3_grid,source,o3_inter_method\nA,2005-01-03,")) << dir.read("out.csv");
    EXPECT_EQ(lines_of(dir.read("out.csv")).size(), 2u);
}

}  // namespace
}  // namespace ozone
