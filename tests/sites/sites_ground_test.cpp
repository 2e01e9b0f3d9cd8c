// SPDX-License-Identifier: Apache-2.0
// Ground data end to end: the three forms of the same measurements give the same
// column in the CSV, linked by id or name; the comparison follows; faults in a
// ground file end the run before any work.
#include <gtest/gtest.h>

#ifdef OZONE_HAVE_NETCDF
#include <netcdf.h>
#endif

#include <sys/resource.h>

#include <array>
#include <filesystem>
#include <string>
#include <utility>

#include "sites/ground/network_summary.h"
#include "sites/sites_fixture.h"
#include "support/launch.h"

namespace ozone {
namespace {

using testing::run_sites;
using testing::TempDir;

const std::string list = "name,lat,lon,woudc_id\nDe Bilt,52.10,5.18,315\nUccle,50.80,4.35,053\n";

// The same measurements for Uccle (station 53) in each form: two values on
// 1987-03-02 (one by zenith sky), one on 2005-01-02, one of 0 on 2005-01-01, one at a station
// outside the list.
const std::string master_file =
    "05319870302  0500300    45706\n"
    "05319870302  0502310    45706\n"
    "05320050102  0500290    45706\n"
    "05320050101  0500000    45706\n"
    "09920050102  0500290    45706\n";
const std::string extended_csv =
    "#PLATFORM\nType,ID,Name\nSTN,053,Uccle\n"
    "#DAILY\nDate,WLCode,ObsCode,ColumnO3\n1987-03-02,,DS,300\n1987-03-02,,ZS,310\n2005-01-02,,DS,290\n2005-01-01,,DS,0\n"
    "#PLATFORM\nType,ID,Name\nSTN,099,Elsewhere\n#DAILY\nDate,ObsCode,ColumnO3\n2005-01-02,DS,290\n";
const std::string plain_by_id = "id,date,o3\n53,1987-03-02,300\n53,1987-03-02,310\n53,2005-01-02,290\n53,2005-01-01,0\n99,2005-01-02,290\n";
const std::string plain_by_name =
    "name,date,o3\nUccle,1987-03-02,300\nUccle,1987-03-02,310\nUccle,2005-01-02,290\nUccle,2005-01-01,0\nElsewhere,2005-01-02,290\n";

std::string lines_with(const std::string& text, const std::string& part) {
    std::string found;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) found += line + "\n";
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
}

TEST(SitesGround, EveryFormGivesTheSameColumn) {
    // The master file's records say their instrument, a Dobson (type 4): its column
    // is named for it.
    struct Case {
        const char* form;
        const std::string& text;
        const char* column;
    } cases[] = {{"master file", master_file, "ground_o3_dobson"},
                 {"extended CSV", extended_csv, "ground_o3"},
                 {"plain CSV by id", plain_by_id, "ground_o3"},
                 {"plain CSV by name", plain_by_name, "ground_o3"}};
    for (const Case& c : cases) {
        TempDir dir;
        testing::write_fixture_grids(dir);
        dir.write("sites.csv", list);
        dir.write("ground.txt", c.text);
        const auto result = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--ground", "ground.txt", "-q"});
        ASSERT_EQ(result.status, 0) << c.form << ": " << result.err;
        const std::string csv = dir.read("out.csv");
        EXPECT_TRUE(csv.starts_with("name,date,o3_inter,o3_grid,source,o3_inter_method," + std::string(c.column) + "\n")) << c.form;
        EXPECT_NE(csv.find("\nUccle,1987-03-02,"), std::string::npos) << c.form;
        EXPECT_TRUE(lines_with(csv, "Uccle,1987-03-02,").ends_with(",305\n")) << c.form << ": the day's mean\n"
                                                                              << lines_with(csv, "Uccle,1987-03-02");
        EXPECT_TRUE(lines_with(csv, "Uccle,2005-01-02,").ends_with(",290\n")) << c.form;
        EXPECT_TRUE(lines_with(csv, "Uccle,2005-01-01,").ends_with(",\n")) << c.form << ": 0 is no measurement";
        EXPECT_TRUE(lines_with(csv, "De Bilt,1987-03-02,").ends_with(",\n")) << c.form;
        EXPECT_NE(result.err.find("1 ground values of 0 or below are no measurement"), std::string::npos) << c.form << ": " << result.err;
        EXPECT_NE(result.err.find("1 ground stations have no site in the list"), std::string::npos) << c.form << ": " << result.err;
        EXPECT_NE(result.err.find("1 sites of the list have no ground data ('De Bilt')"), std::string::npos) << c.form << ": " << result.err;
    }
}

#ifdef OZONE_HAVE_NETCDF
// The NetCDF file holds the day's mean and count where there is ground data, the
// fill value elsewhere; without --ground it has no ground variables at all.
TEST(SitesGround, NetcdfVariables) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list);
    dir.write("ground.txt", master_file);
    ASSERT_EQ(run_sites(dir.path(), {"sites.csv", "--netcdf", "out.nc", "--ground", "ground.txt", "-q"}).status, 0);
    ASSERT_EQ(run_sites(dir.path(), {"sites.csv", "--netcdf", "plain.nc", "-q"}).status, 0);
    int file = -1;
    ASSERT_EQ(nc_open((dir / "out.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
    int ground_o3 = -1;
    int ground_count = -1;
    int ground_o3_unknown = -1;
    ASSERT_EQ(nc_inq_varid(file, "ground_o3_dobson", &ground_o3), NC_NOERR);
    ASSERT_EQ(nc_inq_varid(file, "ground_count_dobson", &ground_count), NC_NOERR);
    EXPECT_EQ(nc_inq_varid(file, "ground_o3", &ground_o3_unknown), NC_ENOTVAR) << "no values of an instrument no file names";
    char instrument[16] = {};
    ASSERT_EQ(nc_get_att_text(file, ground_o3, "instrument", instrument), NC_NOERR);
    EXPECT_STREQ(instrument, "dobson");
    // Uccle is station 1; 1987-03-02 stands at time 13574, 2005-01-01 and -02 at 20089 and 20090.
    const auto value_at = [&](std::size_t day, std::size_t station) {
        const std::array<std::size_t, 2> at = {day, station};
        float mean = 0.0f;
        short count = 0;
        EXPECT_EQ(nc_get_var1_float(file, ground_o3, at.data(), &mean), NC_NOERR);
        EXPECT_EQ(nc_get_var1_short(file, ground_count, at.data(), &count), NC_NOERR);
        return std::pair{mean, count};
    };
    EXPECT_EQ(value_at(13574, 1), (std::pair<float, short>{305.0f, 2}));
    EXPECT_EQ(value_at(20090, 1), (std::pair<float, short>{290.0f, 1}));
    EXPECT_EQ(value_at(20089, 1), (std::pair<float, short>{NC_FILL_FLOAT, NC_FILL_SHORT})) << "0 is no measurement";
    EXPECT_EQ(value_at(13574, 0), (std::pair<float, short>{NC_FILL_FLOAT, NC_FILL_SHORT}));
    nc_close(file);
    ASSERT_EQ(nc_open((dir / "plain.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
    EXPECT_EQ(nc_inq_varid(file, "ground_o3_dobson", &ground_o3), NC_ENOTVAR);
    nc_close(file);
}
#endif

// The list links by any column of station ids as spreadsheets head them, or the one
// --link names; ids compare as numbers when both are digits, else as text in any
// case; an extended CSV links by its ID or its GAW_ID. When nothing links, the run
// says so instead of comparing nothing.
TEST(SitesGround, ListsLinkByTheirIdColumnsOrSaySoWhenNothingLinks) {
    const std::string extended_with_gaw = "#PLATFORM\nType,ID,GAW_ID\nSTN,999,UCC\n#DAILY\nDate,ColumnO3\n1987-03-02,300\n";
    const struct {
        const char* why;
        std::string header;  // the list's fourth column
        std::string id;      // Uccle's value in it
        const std::string& ground;
        std::vector<std::string> more_arguments;
        int status;
        const char* saying;  // with status 4
    } cases[] = {
        {"WOUDC ID", "WOUDC ID", "053", master_file, {}, 0, nullptr},
        {"WOUDC-ID", "WOUDC-ID", "53", master_file, {}, 0, nullptr},
        {"Platform ID", "Platform ID", "0053", master_file, {}, 0, nullptr},
        {"Station ID", "Station ID", "53", master_file, {}, 0, nullptr},
        {"id", "id", "53", master_file, {}, 0, nullptr},
        {"GAW code against an extended CSV's GAW_ID", "GAW ID", "ucc", extended_with_gaw, {}, 0, nullptr},
        {"--link", "Station number", "53", master_file, {"--link", "station number"}, 0, nullptr},
        {"no id column",
         "Country",
         "BEL",
         master_file,
         {},
         4,
         "not one ground station links to a site of the list: the list has no column of station ids (woudc_id, platform_id, gaw_id, station_id "
         "or id; --link COLUMN names another), and no site is named as a ground station is; the ground data holds the stations 53, 99"},
        {"ids that are not the ground's",
         "gaw_id",
         "UCC",
         master_file,
         {},
         4,
         "not one ground station links to a site of the list: the list links by its column 'gaw_id' (UCC, ...); the ground data holds the "
         "stations 53, 99"},
        {"--link naming no column",
         "woudc_id",
         "53",
         master_file,
         {"--link", "wmo"},
         4,
         "--link wmo: the list has no such column; its other columns are 'woudc_id'"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        testing::write_fixture_grids(dir);
        dir.write("sites.csv", "name,lat,lon," + c.header + "\nUccle,50.80,4.35," + c.id + "\n");
        dir.write("ground.txt", c.ground);
        std::vector<std::string> arguments = {"sites.csv", "--csv", "out.csv", "--ground", "ground.txt", "-q"};
        arguments.insert(arguments.end(), c.more_arguments.begin(), c.more_arguments.end());
        const auto result = run_sites(dir.path(), arguments);
        EXPECT_EQ(result.status, c.status) << c.why << ": " << result.err;
        if (c.status == 0) {
            EXPECT_TRUE(lines_with(dir.read("out.csv"), "Uccle,1987-03-02,").ends_with(",300\n") ||
                        lines_with(dir.read("out.csv"), "Uccle,1987-03-02,").ends_with(",305\n"))
                << c.why;
        } else {
            EXPECT_NE(result.err.find(c.saying), std::string::npos) << c.why << ": " << result.err;
            EXPECT_FALSE(std::filesystem::exists(dir / "out.csv")) << c.why;
        }
    }
}

// Implausible values are left out and counted, in the range the user sets.
TEST(SitesGround, ValuesOutsideThePlausibleRangeAreLeftOut) {
    const struct {
        std::vector<std::string> range;
        int status;
        const char* saying;
        const char* mean_on_1987_03_02;
    } cases[] = {
        {{}, 0, "warning: 2 ground values lie outside 100 to 700 DU, the plausible range (--ground-range); left out", ",300\n"},
        {{"--ground-range", "40,1000"}, 0, nullptr, ",449.66666\n"},
        {{"--ground-range", "40.5,99.5"}, 0, "warning: 2 ground values lie outside 40.5 to 99.5 DU", ",50\n"},
        {{"--ground-range", "700,100"}, 2, "--ground-range wants MIN,MAX in DU, 0 <= MIN < MAX (as 100,700), not '700,100'", nullptr},
        {{"--ground-range", "100"}, 2, "--ground-range wants MIN,MAX", nullptr},
    };
    for (const auto& c : cases) {
        TempDir dir;
        testing::write_fixture_grids(dir);
        dir.write("sites.csv", list);
        dir.write("ground.csv", "id,date,o3\n53,1987-03-02,50\n53,1987-03-02,999\n53,1987-03-02,300\n");
        std::vector<std::string> arguments = {"sites.csv", "--csv", "out.csv", "--ground", "ground.csv", "-q"};
        arguments.insert(arguments.end(), c.range.begin(), c.range.end());
        const auto result = run_sites(dir.path(), arguments);
        ASSERT_EQ(result.status, c.status) << result.err;
        if (c.saying != nullptr) {
            EXPECT_NE(result.err.find(c.saying), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.err.find("plausible range"), std::string::npos) << result.err;
        }
        if (c.mean_on_1987_03_02 != nullptr) {
            EXPECT_TRUE(lines_with(dir.read("out.csv"), "Uccle,1987-03-02,").ends_with(c.mean_on_1987_03_02))
                << lines_with(dir.read("out.csv"), "Uccle,1987-03-02");
        }
    }
}

// A folder of ground files, as the archive hands them out (one extended CSV per
// station and year), is read file by file in name order, at any depth; a file of
// no known form in it fails the run, naming it.
TEST(SitesGround, AFolderOfGroundFiles) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list);
    const auto yearly = [](const char* date, const char* o3) {
        return std::string(
                   "* written by the station's "
                   "software\n#CONTENT\nClass,Category\nWOUDC,TotalOzone\n#PLATFORM\nType,ID\nSTN,053\n#DAILY\nDate,ColumnO3\n") +
               date + "," + o3 + "\n";
    };
    dir.fill({{"archive/", ""},
              {"archive/053/", ""},
              {"archive/053/1987.csv", yearly("1987-03-02", "300")},
              {"archive/053/2005.csv", yearly("2005-01-02", "290")},
              {"archive/315.csv", "id,date,o3\n315,1987-03-02,310\n"}});
    const auto result = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--ground", "archive", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string csv = dir.read("out.csv");
    EXPECT_TRUE(lines_with(csv, "Uccle,1987-03-02,").ends_with(",300\n"));
    EXPECT_TRUE(lines_with(csv, "Uccle,2005-01-02,").ends_with(",290\n"));
    EXPECT_TRUE(lines_with(csv, "De Bilt,1987-03-02,").ends_with(",310\n"));

    dir.write("archive/053/README.txt", "Station files of Uccle, 1987 on.\n");
    const auto refused = run_sites(dir.path(), {"sites.csv", "--csv", "out2.csv", "--ground", "archive", "-q"});
    EXPECT_EQ(refused.status, 4);
    EXPECT_NE(refused.err.find("a file of no known form of ground data: no extended CSV"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("README.txt, line 1, column 1"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out2.csv"));
}

// A failure is said first, before the run's warnings; a run that succeeds ends with
// one line saying what it wrote, for how many sites, and how many have ground data.
TEST(SitesGround, FailureFirstAndWhatWasWrittenLast) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list + "Far north,85,40,\n");
    dir.write("ground.txt", master_file);
    dir.write("bad.txt", "05319870302  0500x00    45706\n");
    const auto failed = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--ground", "bad.txt"});
    EXPECT_EQ(failed.status, 4);
    EXPECT_TRUE(failed.err.starts_with("ozone_sites: invalid character 'x' in bad.txt")) << failed.err;
    EXPECT_NE(failed.err.find("warning: sites.csv, line 4: 'Far north'"), std::string::npos) << failed.err;

    const auto done = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--compare", "c.csv", "--ground", "ground.txt"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(done.err.ends_with(
        "ozone_sites: wrote the CSV out.csv and the comparison c.csv (2 days paired with ground data) for 3 sites, 1 of them with ground data\n"))
        << done.err;
    const auto quiet = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--ground", "ground.txt", "-q"});
    EXPECT_EQ(quiet.err.find("wrote"), std::string::npos) << quiet.err;
}

// A station's Dobson and Brewer (both 053) are kept apart everywhere: a column, a
// pair of variables and the comparison's rows for each; never one mean of both.
// --ground-instrument keeps one kind.
TEST(SitesGround, InstrumentsKeptApart) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list);
    const auto station_file = [](const char* instrument, const char* o3) {
        return std::string("#PLATFORM\nType,ID\nSTN,053\n#INSTRUMENT\nName,Model,Number\n") + instrument +
               ",x,1\n#DAILY\nDate,ColumnO3\n1987-03-02," + o3 + "\n";
    };
    dir.write("dobson.csv", station_file("Dobson", "300"));
    dir.write("brewer.csv", station_file("Brewer", "320"));
    // The master file's type codes: 1 Brewer, 3 Dobson.
    dir.write("master.txt", "05319870303  0500310    3  40\n05319870303  0900330    1 100\n");
    std::vector<std::string> arguments = {"sites.csv",  "--csv",    "out.csv",    "--compare", "c.csv",      "--ground",
                                          "dobson.csv", "--ground", "brewer.csv", "--ground",  "master.txt", "-q"};
#ifdef OZONE_HAVE_NETCDF
    arguments.insert(arguments.end(), {"--netcdf", "out.nc"});
#endif
    const auto result = run_sites(dir.path(), arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string csv = dir.read("out.csv");
    EXPECT_TRUE(csv.starts_with("name,date,o3_inter,o3_grid,source,o3_inter_method,ground_o3_dobson,ground_o3_brewer\n")) << csv.substr(0, 100);
    EXPECT_TRUE(lines_with(csv, "Uccle,1987-03-02,").ends_with(",300,320\n")) << lines_with(csv, "Uccle,1987-03-02,");
    EXPECT_TRUE(lines_with(csv, "Uccle,1987-03-03,").ends_with(",310,330\n")) << lines_with(csv, "Uccle,1987-03-03,");
    const std::string compared = dir.read("c.csv");
    EXPECT_NE(compared.find("\nUccle,053,dobson,"), std::string::npos) << compared;
    EXPECT_NE(compared.find("\nUccle,053,brewer,"), std::string::npos) << compared;
    EXPECT_EQ(compared.find("De Bilt"), std::string::npos) << compared;
#ifdef OZONE_HAVE_NETCDF
    int file = -1;
    ASSERT_EQ(nc_open((dir / "out.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
    for (const auto& [name, expected] : {std::pair{"ground_o3_dobson", 300.0f}, std::pair{"ground_o3_brewer", 320.0f}}) {
        int var = -1;
        ASSERT_EQ(nc_inq_varid(file, name, &var), NC_NOERR) << name;
        const std::array<std::size_t, 2> at = {13574, 1};
        float mean = 0.0f;
        ASSERT_EQ(nc_get_var1_float(file, var, at.data(), &mean), NC_NOERR);
        EXPECT_EQ(mean, expected) << name;
    }
    nc_close(file);
#endif

    arguments.insert(arguments.end(), {"--ground-instrument", "brewer"});
    ASSERT_EQ(run_sites(dir.path(), arguments).status, 0);
    EXPECT_TRUE(dir.read("out.csv").starts_with("name,date,o3_inter,o3_grid,source,o3_inter_method,ground_o3_brewer\n"));
    const auto refused = run_sites(dir.path(), {"sites.csv", "--csv", "x.csv", "--ground", "master.txt", "--ground-instrument", "umkehr"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--ground-instrument wants dobson, brewer, filter or other, not 'umkehr'"), std::string::npos) << refused.err;
}

// Direct sun only, where the form says how each value was observed.
TEST(SitesGround, DirectSunOnly) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list);
    dir.write("master.txt", master_file);
    const auto result = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--ground", "master.txt", "--ground-obs", "direct-sun", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(lines_with(dir.read("out.csv"), "Uccle,1987-03-02,").ends_with(",300\n"));
    EXPECT_EQ(result.err.find("--ground-obs direct-sun did not apply"), std::string::npos) << result.err;
    // A form without observation codes keeps all its values, and says so.
    dir.write("plain.csv", plain_by_id);
    const auto uncoded = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--ground", "plain.csv", "--ground-obs", "direct-sun", "-q"});
    ASSERT_EQ(uncoded.status, 0) << uncoded.err;
    EXPECT_NE(uncoded.err.find("1 ground files say of no value how it was observed (plain.csv): --ground-obs direct-sun did not apply to them"),
              std::string::npos)
        << uncoded.err;
    EXPECT_TRUE(lines_with(dir.read("out.csv"), "Uccle,1987-03-02,").ends_with(",305\n"));
}

// Faults: the run ends before any work, with the file, line and column, and writes nothing.
TEST(SitesGround, FaultsEndTheRunBeforeAnyWork) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* saying;
    } cases[] = {
        {{"sites.csv", "--csv", "out.csv", "--ground", "bad.txt"}, 4, "invalid character 'x' in bad.txt, line 2, column 18"},
        {{"sites.csv", "--csv", "out.csv", "--ground", "missing.txt"}, 12, "cannot read missing.txt: No such file or directory"},
        {{"sites.csv", "--csv", "out.csv", "--compare", "c.csv"}, 2, "--compare needs ground data: give --ground"},
        {{"sites.csv", "--csv", "out.csv", "--compare-min-days", "5"}, 2, "--compare-min-days needs ground data: give --ground"},
        {{"sites.csv", "--csv", "out.csv", "--summary", "s.csv"}, 2, "--summary needs ground data: give --ground"},
        {{"sites.csv", "--csv", "out.csv", "--ground", "ok.txt", "--compare-min-days", "0"},
         2,
         "--compare-min-days wants a whole number of days from 1 to 31, not '0'"},
        {{"sites.csv", "--csv", "out.csv", "--ground-obs", "moon", "--ground", "ok.txt"}, 2, "--ground-obs wants direct-sun, not 'moon'"},
        {{"sites.csv", "--csv", "ok.txt", "--ground", "ok.txt"}, 12, "the CSV output ok.txt: it is the same file as the ground data ok.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        testing::write_fixture_grids(dir);
        dir.write("sites.csv", list);
        dir.write("ok.txt", master_file);
        dir.write("bad.txt", "05319870302  0500300    45706\n05319870302  0500x00    45706\n");
        const auto result = run_sites(dir.path(), c.arguments);
        EXPECT_EQ(result.status, c.status) << c.saying << ": " << result.err;
        EXPECT_NE(result.err.find(c.saying), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.csv")) << c.saying;
        EXPECT_EQ(result.err.find("grid day"), std::string::npos) << c.saying << ": no grid file was read";
    }
}

// Values on days outside the series (before 1950, or after its last day, here
// 2005-02-01) are counted in one warning that names the series' days.
TEST(SitesGround, ValuesOutsideTheSeriesAreCountedInOneWarning) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list);
    dir.write("ground.csv", "id,date,o3\n53,1949-12-31,300\n53,2005-02-01,300\n53,2005-02-02,300\n53,2009-03-21,300\n53,2100-01-01,300\n");
    const auto result = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--ground", "ground.csv", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: 4 ground values lie on days outside the series, 1950-01-01 to 2005-02-01; left out"), std::string::npos)
        << result.err;
    EXPECT_TRUE(lines_with(dir.read("out.csv"), "Uccle,2005-02-01,").ends_with(",300\n"));
}

// Memory grows with the values kept, not with files times sites: the archive ships
// a file per station and year, and lists hold thousands of sites.
TEST(SitesGround, ManyFilesAndSitesInLittleMemory) {
#ifdef OZONE_SANITIZED
    GTEST_SKIP() << "a sanitized program needs its shadow memory beyond any such limit";
#endif
    TempDir dir;
    testing::write_fixture_grids(dir);
    std::string sites = "name,lat,lon,woudc_id\n";
    for (int i = 0; i < 5000; ++i) sites += "S" + std::to_string(i) + ",52,5," + std::to_string(i) + "\n";
    dir.write("sites.csv", sites);
    std::vector<std::string> arguments = {"sites.csv", "--compare", "c.csv", "-q", "-j2"};
    for (int i = 0; i < 4000; ++i) {
        const std::string name = "g" + std::to_string(i) + ".csv";
        dir.write(name, "id,date,o3\n" + std::to_string(i) + ",1987-03-02,300\n");
        arguments.insert(arguments.end(), {"--ground", name});
    }
    const auto result = testing::run(testing::Launch::sites(dir.path(), arguments).with_limit(RLIMIT_AS, rlim_t{300} << 20));
    EXPECT_EQ(result.status, 0) << result.err;
}

// A plain ground CSV is read row by row: 28 MB of records of stations outside the
// list need little memory, not some twenty times the file's size in strings.
TEST(SitesGround, APlainCsvIsReadAsAStream) {
#ifdef OZONE_SANITIZED
    GTEST_SKIP() << "a sanitized program needs its shadow memory beyond any such limit";
#endif
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list);
    std::string records = "id,date,o3\n53,1987-03-02,300\n";
    for (int i = 0; i < 1'500'000; ++i) {
        records += std::to_string(900 + i % 50) + "," + std::to_string(1960 + i % 40) + "-0" + std::to_string(1 + i % 9) + "-1" +
                   std::to_string(i % 10) + "," + std::to_string(250 + i % 200) + "\n";
    }
    dir.write("ground.csv", records);
    const auto result = testing::run(testing::Launch::sites(dir.path(), {"sites.csv", "--compare", "c.csv", "--ground", "ground.csv", "-q"})
                                         .with_limit(RLIMIT_AS, rlim_t{200} << 20));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("50 ground stations have no site in the list"), std::string::npos) << result.err;
}

// The comparison: one line per subset of each station, the statistics where ten
// pairs or more stand behind them.
// The ds and zs rows hold the days whose ground values were all direct-sun or all
// zenith-sky: 1987-03-02 has one of each, and belongs to neither but with
// --ground-obs direct-sun; a form that says nothing has no such day.
TEST(SitesGround, DirectSunAndZenithSkyRows) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list);
    dir.write("extended.csv", extended_csv);
    dir.write("plain.csv", plain_by_id);
    struct Case {
        std::vector<std::string> arguments;
        std::string ds, zs;
    };
    for (const Case& c :
         {Case{{"--ground", "extended.csv"}, ",ds,1,,,,,,,,,2005-01-02,2005-01-02,", ",zs,0,,,,,,,,,,,"},
          Case{{"--ground", "extended.csv", "--ground-obs", "direct-sun"}, ",ds,2,,,,,,,,,1987-03-02,2005-01-02,", ",zs,0,,,,,,,,,,,"},
          Case{{"--ground", "plain.csv"}, ",ds,0,,,,,,,,,,,", ",zs,0,,,,,,,,,,,"}}) {
        std::vector<std::string> arguments = {"sites.csv", "--compare", "c.csv", "-q"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = run_sites(dir.path(), arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string compared = dir.read("c.csv");
        for (const std::string& row : {c.ds, c.zs}) {
            const std::string line = lines_with(compared, row.substr(0, 4));
            EXPECT_TRUE(line.starts_with("Uccle,053,,") && line.ends_with(",0" + row + "\n")) << c.arguments[1] << ": " << line;
        }
    }
}

TEST(SitesGround, ComparisonPerStationAndSubset) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", list);
    dir.write("ground.txt", plain_by_id);
    const auto result = run_sites(dir.path(), {"sites.csv", "--compare", "c.csv", "--summary", "s.csv", "--ground", "ground.txt", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    // No station has the ten pairs the summary counts.
    EXPECT_EQ(dir.read("s.csv"), summary_header);
    const std::string compared = dir.read("c.csv");
    // Uccle's rows carry its id, its grid point's distance and whether it lies
    // outside the grid, and each subset's first and last paired day; De Bilt, without
    // a pair, has no rows and is named in a warning.
    EXPECT_TRUE(
        compared.starts_with("name,id,instrument,grid_distance,outside_grid,subset,n,mean_diff_du,mean_rel_diff_percent,"
                             "sd_rel_diff_percent,median_rel_diff_percent,drift_percent_per_decade,drift_stderr,drift_months,autocorrelation,first,"
                             "last,seasonal_amplitude\n"
                             "Uccle,053,,"))
        << compared;
    EXPECT_NE(compared.find(",0,all,2,,,,,,,,,1987-03-02,2005-01-02,\n"), std::string::npos) << compared;
    EXPECT_NE(compared.find(",0,SON,0,,,,,,,,,,,\n"), std::string::npos) << compared;
    EXPECT_EQ(compared.find("De Bilt"), std::string::npos) << compared;
    EXPECT_NE(result.err.find("warning: 1 sites have no day that pairs an estimate with ground data ('De Bilt'); the comparison has no rows of them"),
              std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace ozone
