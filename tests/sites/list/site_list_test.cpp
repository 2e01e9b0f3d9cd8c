// SPDX-License-Identifier: Apache-2.0
// The site list: columns, quoting, coordinates as the dialog reads them, and every
// fault that must stop the run before anything is written.
#include "sites/list/site_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <utility>

#include "io/console_input.h"
#include "support/temp_dir.h"
#include "text/free_form.h"

namespace ozone {
namespace {

// The value the dialog gives for `typed`.
float typed_in_dialog(const std::string& typed) {
    testing::TempDir dir;
    dir.write("typed", typed + "\n");
    const int fd = ::open((dir / "typed").c_str(), O_RDONLY);
    ConsoleInput input(fd, "typed", "reading the site");
    std::array<float, 1> value = {0.0f};
    read_free_form(input, value);
    ::close(fd);
    return value[0];
}

TEST(SiteList, ColumnsInAnyOrderAndCase) {
    const auto sites = read_site_list(
        "\xEF\xBB\xBF"
        "Longitude,id,NAME,Lat\r\n"
        "5.18,1,De Bilt,52.10\r\n"
        "\r\n"
        "-24.5,2,\"Ponta, \"\"Delgada\"\"\",37.75\n"
        "  35 ,3,  Edge  ,31",
        "sites.csv");
    ASSERT_EQ(sites.size(), 3u);
    EXPECT_EQ(sites[0].name, "De Bilt");
    EXPECT_EQ(sites[1].name, "Ponta, \"Delgada\"");
    EXPECT_EQ(sites[2].name, "Edge") << "blanks around an unquoted field are dropped";
    EXPECT_EQ(sites[2].lon, 35.0f);
    EXPECT_EQ(sites[2].lat, 31.0f);
}

TEST(SiteList, CoordinatesAreTheDialogsValues) {
    for (const char* text : {"52.10", "5.18", "-9.994", "5.21E1", "0.055", "+7", "52.", ".5", "-0"}) {
        // With a site inside the grid, so that the list is no list of edges alone.
        const auto sites = read_site_list(std::string("name,lat,lon\nx,") + text + "," + text + "\ninside,52,5\n", "sites.csv");
        ASSERT_EQ(sites.size(), 2u) << text;
        const float dialog = typed_in_dialog(text);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(sites[0].lat), std::bit_cast<std::uint32_t>(dialog)) << text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(sites[0].lon), std::bit_cast<std::uint32_t>(dialog)) << text;
    }
}

// Every name must be a name; with --text it must also make a file name NAME.txt.
TEST(SiteList, NamesThatCannotBeFileNames) {
    struct Case {
        std::string name;
        bool as_name;       // accepted without --text
        bool as_file_name;  // accepted with --text
    } cases[] = {
        {"", false, false},
        {"tab\there", false, false},
        {"del\x7F", false, false},
        {"next line \xC2\x85", false, false},  // U+0085, a C1 control
        {"bad\xC3utf8", false, false},
        {"over\xC0\xAFlong", false, false},
        {"a/b", true, false},
        {"Jungfraujoch/Sphinx", true, false},
        {"a\\b", true, false},
        {".hidden", true, false},
        {"..", true, false},
        {std::string(252, 'a'), true, false},  // NAME.txt would exceed 255 bytes
        {std::string(300, 'a'), true, false},
        {std::string(251, 'a'), true, true},
        {"De Bilt", true, true},
        {"Hohenpeißenberg", true, true},
        {"non-breaking\xC2\xA0space", true, true},
        {"a.b", true, true},
        {"x-1", true, true},
        {"漢字", true, true},
        {"Ponta, \"Delgada\"", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_problem(c.name, {.file_names = false}).empty(), c.as_name) << c.name;
        EXPECT_EQ(name_problem(c.name, {.file_names = true}).empty(), c.as_file_name) << c.name;
    }
    // With --csv each of a site's 20,000 lines repeats its name, made in memory: a
    // 100 MB name is said to be one, not run out of memory.
    for (const auto& [length, as_csv_name] : {std::pair{1000, true}, {1001, false}, {100'000'000, false}}) {
        const std::string name(static_cast<std::size_t>(length), 'a');
        EXPECT_EQ(name_problem(name, {.file_names = false, .names_on_each_row = true}).empty(), as_csv_name) << length;
        EXPECT_TRUE(name_problem(name, {.file_names = false}).empty()) << length;
    }
}

// Control characters in the header's names are shown as '?' when the message
// quotes the names, as in the line shown under it.
TEST(SiteList, ControlCharactersOfTheHeaderShownAsInLines) {
    set_program_name("ozone_sites");
    for (const char control : {'\0', '\x01', '\x7F'}) {
        const std::string text = std::string("na") + control + "me,lat,lon\nx,52,5\n";
        try {
            read_site_list(text, "sites.csv");
            ADD_FAILURE() << "accepted";
        } catch (const RunFailure& failure) {
            EXPECT_NE(failure.diagnostic.find("its columns are 'na?me', 'lat', 'lon'"), std::string::npos) << failure.diagnostic;
            EXPECT_EQ(failure.diagnostic.find(control), std::string::npos) << static_cast<int>(control);
        }
    }
}

// Each fault: its status, and the line and column the diagnostic points at.
TEST(SiteList, FaultsNameLineAndColumn) {
    struct Case {
        const char* text;
        int status;
        const char* place;   // ", line L, column C"
        const char* saying;  // a part of the diagnostic
    } cases[] = {
        {"name,lat\nx,52\n", 4, "line 1, column 1", "no 'lon' column"},
        {"place,lat,lon\nx,52,5\n", 4, "line 1, column 1", "no 'name' column"},
        {"name,lat,latitude,lon\n", 4, "line 1, column 10", "a second 'lat' column"},
        {"", 4, "line 1, column 1", "an empty list"},
        {"\n\n", 4, "line 1, column 1", "an empty list"},
        {"name,lat,lon\n", 4, "line 1, column 1", "an empty list"},
        {"name,lat,lon\nx,52.1x,5\n", 4, "line 2, column 7", "invalid character 'x'"},
        {"name,lat,lon\nx,\"52.1x\",5\n", 4, "line 2, column 8", "invalid character 'x'"},
        {"name,lat,lon\nx,52 1,5\n", 4, "line 2, column 5", "invalid character ' '"},
        {"name,lat,lon\nx,,5\n", 4, "line 2, column 3", "no latitude"},
        {"name,lat,lon\nx,52\n", 4, "line 2, column 5", "no longitude value"},
        {"name,lat,lon\nx,1E40,5\n", 8, "line 2, column 3", "value too large"},
        {"name,lat,lon\nx,NaN,5\n", 4, "line 2, column 3", "no grid point"},
        {"name,lat,lon\nx,1100,5\n", 4, "line 2, column 3", "a latitude beyond 90 degrees north or south, no place on Earth"},
        {"name,lat,lon\nx,52,5\ny,-90.5,5\n", 4, "line 3, column 3", "a latitude beyond 90 degrees"},
        {"name,lat,lon\nx,52,5\ny,52,-360.01\n", 4, "line 3, column 6", "a longitude beyond 360 degrees east or west"},
        {"name,lat,lon\nx,52,5\ny,52,360.00001\n", 4, "line 3, column 6", "a longitude beyond 360 degrees east or west"},
        // A list of edges alone is refused, with the likely cause when there is one.
        {"name,lat,lon\nx,5.18,52.10\ny,10,50\n", 4, "line 2, column 1",
         "not one site of the list lies inside the grid (31N-80N, 25W-35E), so every series would hold the values of its edge; latitude and "
         "longitude swapped?"},
        {"name,lat,lon\nx,20,100\n", 4, "line 2, column 1",
         "lies inside the grid (31N-80N, 25W-35E), so every series would hold the values of its edge in"},
        {"name,lat,lon\nx,52,5\ny,53,6\nx,54,7\n", 4, "line 4, column 1", "'x' again (first on line 2)"},
        {"name,lat,lon\n,52,5\n", 4, "line 2, column 1", "an empty name"},
        {"name,lat,lon\nup/down,52,5\n", 4, "line 2, column 1", "'/'"},
        {"name,lat,lon\n.x,52,5\n", 4, "line 2, column 1", "starting with '.'"},
        {"name,lat,lon\n\"a\nb\",52,5\n", 4, "line 2, column 1", "control character"},
        {"name,lat,lon\nab\"c,52,5\n", 4, "line 2, column 3", "quote inside an unquoted field"},
        {"name,lat,lon\n\"ab\"c,52,5\n", 4, "line 2, column 5", "text after a closing quote"},
        {"name,lat,lon\nx,52,5\n\"open,1,2\n", 4, "line 3, column 1", "never closes"},
        // Decimal commas make more fields than the header has.
        {"name,lat,lon\nDe Bilt,52,10,5,18\n", 4, "line 2, column 15",
         "line 2 has 5 fields, the header 3; decimal commas? Quote such a number (\"52,10\") or write it with a point (52.10)"},
        {"name,lat,lon\nx,52,5,extra\n", 4, "line 2, column 8", "line 2 has 4 fields, the header 3 in"},
        // The spellings a missing column may take, every missing one in one message.
        {"name,latt,lon\nx,52,5\n", 4, "line 1, column 1",
         "the header names no 'lat' column (lat, latitude, lat_deg, breite); its columns are 'name', 'latt', 'lon'"},
        {"Stations-ID;Nom;Y;X\n1;x;52;5\n", 4, "line 1, column 1",
         "no 'name' column (name, stationname, station, site) and no 'lat' column (lat, latitude, lat_deg, breite) and no 'lon' column"},
        {"name,lat (deg),latitude,lon\nx,52,52,5\n", 4, "line 1, column 16", "a second 'lat' column"},
        // Places inside and after fields that span lines.
        {"name,lat,lon\nx,\"52\n.1\",5\n", 4, "line 2, column 6", "a line break inside the latitude"},
        {"name,note,lat,lon\nx,\"two\nlines\",52.x,5\n", 4, "line 3, column 11", "invalid character 'x'"},
        {"name,lat,lon\nx,\" 52.1x \",5\n", 4, "line 2, column 9", "invalid character 'x'"},
        // A C1 control, refused like the C0 ones.
        {"name,lat,lon\nnext\xC2\x85line,52,5\n", 4, "line 2, column 1", "control character"},
        // UTF-8 lines are shown as written and counted in characters; a byte order
        // mark takes no column; other bytes are shown as '?', one column each.
        {"Name;Breite;L\xC3\xA4nge\nIza\xC3\xB1"
         "a;28,3;-16,5x\n",
         4, "line 2, column 17",
         "  Iza\xC3\xB1"
         "a;28,3;-16,5x\n                  ^\n"},
        {"\xEF\xBB\xBF"
         "name,lat,latitude,lon\n",
         4, "line 1, column 10", "  name,lat,latitude,lon\n           ^\n"},
        // A list in another code page than UTF-8 says so, at its first such line,
        // its bytes shown as '?'.
        {"name,note,lat,lon\nx,L\xE4nge,52,5x\n", 4, "line 2, column 4", "not UTF-8; save it as CSV UTF-8"},
        {"Name;Breite;L\xE4"
         "nge\nIza\xF1"
         "a;28,3;-16,5\n",
         4, "line 1, column 14", "  Name;Breite;L?nge\n               ^\n"},
        {"name,note,lat,lon\nx,\xC2\x85"
         ",52,5x\n",
         4, "line 2, column 9", "  x,?,52,5x\n          ^\n"},
    };
    set_program_name("ozone_sites");
    for (const Case& c : cases) {
        try {
            read_site_list(c.text, "sites.csv");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.status, c.status) << c.text;
            EXPECT_NE(failure.diagnostic.find(std::string("ozone_sites: ")), std::string::npos) << failure.diagnostic;
            EXPECT_NE(failure.diagnostic.find(std::string("sites.csv, ") + c.place), std::string::npos) << c.text << "\n" << failure.diagnostic;
            EXPECT_NE(failure.diagnostic.find(c.saying), std::string::npos) << c.text << "\n" << failure.diagnostic;
        }
    }
}

// Rows spreadsheets add, blanks inside quotes, and names that need not be file names.
// Lists as spreadsheets export them in different locales give the sites of the plain
// list, through the same decimal conversion.
TEST(SiteList, ListsAsSpreadsheetsExportThem) {
    const std::string plain = "name,lat,lon\nDe Bilt,52.10,5.18\nSodankyl\xC3\xA4,67.37,26.63\n";
    struct Case {
        const char* shape;
        std::string text;
        ListShape given;
    };
    const Case cases[] = {
        {"a German export: BOM, CR LF, ';', decimal commas, units, a trailing ';'",
         "\xEF\xBB\xBFStations-ID;Name;Breite;L\xC3\xA4nge;H\xC3\xB6he (m);Land;\r\n06260;De "
         "Bilt;52,10;5,18;2;NL;\r\n02836;Sodankyl\xC3\xA4;67,37;26,63;179;FI;\r\n",
         {}},
        {"a French export", "Site;Latitude;Longitude\nDe Bilt;52,10;5,18\nSodankyl\xC3\xA4;67,37;26,63\n", {}},
        {"a comma list with quoted decimal commas", "name,lat,lon\nDe Bilt,\"52,10\",\"5,18\"\nSodankyl\xC3\xA4,\"67,37\",\"26,63\"\n", {}},
        {"a tab list", "station\tlat\tlon\nDe Bilt\t52.10\t5.18\nSodankyl\xC3\xA4\t67.37\t26.63\n", {}},
        {"headers with units, letter case and blanks",
         "Station Name,Lat (\xC2\xB0N),LON [deg]\nDe Bilt,52.10,5.18\nSodankyl\xC3\xA4,67.37,26.63\n",
         {}},
        {"headers named by --columns", "Ort,N,E\nDe Bilt,52.10,5.18\nSodankyl\xC3\xA4,67.37,26.63\n", {std::nullopt, {{"Ort", "N", "E"}}}},
        {"a separator the header leaves in doubt, given by --separator",
         "name;lat, deg;lon, deg\nDe Bilt;52,10;5,18\nSodankyl\xC3\xA4;67,37;26,63\n",
         {';', {{"name", "lat, deg", "lon, deg"}}}},
    };
    const std::vector<ListedSite> expected = read_site_list(plain, "plain.csv");
    for (const Case& c : cases) {
        std::vector<ListedSite> sites;
        try {
            sites = read_site_list(c.text, "export.csv", {}, nullptr, c.given);
        } catch (const RunFailure& failure) {
            ADD_FAILURE() << c.shape << ": " << failure.diagnostic;
            continue;
        }
        ASSERT_EQ(sites.size(), expected.size()) << c.shape;
        for (std::size_t i = 0; i < sites.size(); ++i) {
            EXPECT_EQ(sites[i].name, expected[i].name) << c.shape;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(sites[i].lat), std::bit_cast<std::uint32_t>(expected[i].lat)) << c.shape;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(sites[i].lon), std::bit_cast<std::uint32_t>(expected[i].lon)) << c.shape;
            EXPECT_EQ(sites[i].typed_lat, expected[i].typed_lat) << c.shape;
        }
    }
}

// With ';' or a tab between fields, every numeric column reads its decimal commas,
// not only the coordinates: an altitude "975,5" is 975.5; ids and text stay as
// they are, in any list.
TEST(SiteList, DecimalCommasInEveryNumericColumn) {
    const struct {
        std::string text;
        std::vector<std::string> altitude;
        std::vector<std::string> id;
    } cases[] = {
        {"name;lat;lon;H\xC3\xB6he (m);id\nA;52,1;5,2;975,5;06260\nB;50;4;-0,25;1,2,3\n", {"975.5", "-0.25"}, {"06260", "1,2,3"}},
        {"name\tlat\tlon\taltitude\tid\nA\t52,1\t5,2\t975,5\t06260\nB\t50\t4\tn/a\t7\n", {"975.5", "n/a"}, {"06260", "7"}},
        {"name,lat,lon,altitude,id\nA,52.1,5.2,\"975,5\",06260\nB,50,4,12,7\n", {"975,5", "12"}, {"06260", "7"}},
    };
    for (const auto& c : cases) {
        std::vector<ListColumn> columns;
        read_site_list(c.text, "sites.csv", {.file_names = false}, &columns);
        ASSERT_EQ(columns.size(), 2u) << c.text;
        EXPECT_EQ(columns[0].values, c.altitude) << c.text;
        EXPECT_EQ(columns[1].values, c.id) << c.text;
    }
}

TEST(SiteList, WhatScientistsListsHold) {
    const auto sites = read_site_list("name,lat,lon,id\nx,\" 52.1 \",5,1\n,,,\n\"\",,,\nJungfraujoch/Sphinx,46.55,7.98,2\n,,,\n", "sites.csv",
                                      {.file_names = false});
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].lat, 52.1f) << "a quoted coordinate is read as the unquoted one";
    EXPECT_EQ(sites[1].name, "Jungfraujoch/Sphinx");
    EXPECT_EQ(sites[1].place.line(), 5);
}

// A diagnostic far into a long line shows the fault's surroundings, not the line.
TEST(SiteList, LongLinesShownAroundTheFault) {
    const std::string text = "name,note,lat,lon\nx," + std::string(100000, 'a') + ",5x,5\n";
    try {
        read_site_list(text, "sites.csv");
        ADD_FAILURE() << "accepted";
    } catch (const RunFailure& failure) {
        EXPECT_NE(failure.diagnostic.find("line 2, column 100005"), std::string::npos) << failure.diagnostic.substr(0, 300);
        EXPECT_NE(failure.diagnostic.find("  ... aaaa"), std::string::npos) << failure.diagnostic.substr(0, 300);
        EXPECT_LT(failure.diagnostic.size(), 400u);
    }
}

// Sites outside 31N-80N, 25W-35E are told, ten at most one by one; --strict refuses them.
TEST(SiteList, SitesOutsideTheGrid) {
    set_program_name("ozone_sites");
    std::string text = "name,lat,lon\nDe Bilt,52.10,5.18\nswapped,5.18,52.10\nIzana,28.31,-16.5\n";
    for (int i = 0; i < 10; ++i) text += "far" + std::to_string(i) + ",-33.9,151.2\n";
    const auto sites = read_site_list(text, "sites.csv");
    EXPECT_FALSE(sites[0].outside_grid);
    EXPECT_TRUE(sites[1].outside_grid);
    const std::vector<std::string> warnings = site_list_warnings(sites);
    ASSERT_EQ(warnings.size(), 11u);
    EXPECT_EQ(warnings[0],
              "ozone_sites: warning: sites.csv, line 3: 'swapped' (5.18, 52.1) lies outside the grid (31N-80N, 25W-35E); its values come "
              "from the nearest edge of the grid; with latitude and longitude swapped it would lie inside\n");
    EXPECT_EQ(warnings[1].find("swapped it would"), std::string::npos) << warnings[1];
    EXPECT_EQ(warnings[10], "ozone_sites: warning: 12 sites in all lie outside the grid\n");
    try {
        read_site_list(text, "sites.csv", {.strict = true});
        ADD_FAILURE() << "accepted under --strict";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.status, 4);
        // Every site outside is listed, up to ten, in an error's words: nothing was
        // written, so nothing comes from the grid's edge.
        EXPECT_NE(failure.diagnostic.find("sites.csv, line 3, column 9"), std::string::npos) << failure.diagnostic;
        EXPECT_NE(failure.diagnostic.find(
                      "12 sites lie outside the grid (31N-80N, 25W-35E), which --outside-grid error (--strict) refuses (line 3 'swapped' "
                      "(5.18, 52.1), line 4 'Izana' (28.31, -16.5), line 5 'far0' (-33.9, 151.2)"),
                  std::string::npos)
            << failure.diagnostic;
        EXPECT_NE(failure.diagnostic.find("line 12 'far7' (-33.9, 151.2) and 2 more); nothing written"), std::string::npos) << failure.diagnostic;
        EXPECT_EQ(failure.diagnostic.find("nearest edge"), std::string::npos) << failure.diagnostic;
    }
}

// A longitude counted from 0 to 360 east is that value minus 360, subtracted in
// decimal: the site is the very one typed west of Greenwich, to the last bit.
TEST(SiteList, LongitudesCountedFromZeroTo360) {
    struct Case {
        const char* list;
        const char* west;  // the same site as typed in a plain list
    } cases[] = {
        {"name,lat,lon\nDe Bilt,52.1,5.18\nx,52,355.18\n", "-4.82"},           {"name,lat,lon\nDe Bilt,52.1,5.18\nx,52,\"355,18\"\n", "-4.82"},
        {"name;lat;lon\nDe Bilt;52,1;5,18\nx;52;359,9999999\n", "-0.0000001"}, {"name,lat,lon\nDe Bilt,52.1,5.18\nx,52,3.5518E2\n", "-4.82"},
        {"name,lat,lon\nDe Bilt,52.1,5.18\nx,52,180.5\n", "-179.5"},           {"name,lat,lon\nDe Bilt,52.1,5.18\nx,52,200\n", "-160"},
        {"name,lat,lon\nDe Bilt,52.1,5.18\nx,52,+345.000\n", "-15"},           {"name,lat,lon\nDe Bilt,52.1,5.18\nx,52,360\n", "0"},
    };
    for (const Case& c : cases) {
        const auto sites = read_site_list(c.list, "sites.csv");
        const auto plain = read_site_list(std::string("name,lat,lon\nDe Bilt,52.1,5.18\nx,52,") + c.west + "\n", "sites.csv");
        EXPECT_EQ(std::bit_cast<std::uint32_t>(sites[1].lon), std::bit_cast<std::uint32_t>(plain[1].lon)) << c.list;
        EXPECT_EQ(sites[1].typed_lon, plain[1].typed_lon) << c.list;
        EXPECT_TRUE(sites[1].typed_east.has_value()) << c.list;
    }
    set_program_name("ozone_sites");
    const auto sites = read_site_list("name,lat,lon\nDe Bilt,52.1,5.18\nx,52,355.18\ny,60,350\nz,50,180\n", "sites.csv");
    EXPECT_FALSE(sites[0].typed_east);
    EXPECT_FALSE(sites[3].typed_east) << "180 is 180 either way";
    EXPECT_EQ(site_list_warnings(sites).front(),
              "ozone_sites: warning: 2 sites give their longitude from 0 to 360 degrees east, read as that value minus 360 (sites.csv, line 3: "
              "'x' 355.18 read as -4.82)\n");
}

}  // namespace
}  // namespace ozone
