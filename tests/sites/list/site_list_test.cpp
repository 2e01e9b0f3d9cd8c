// The site list: columns, quoting, coordinates as the dialog reads them, and every
// fault that must stop the run before anything is written.
#include "sites/list/site_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>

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
        const auto sites = read_site_list(std::string("name,lat,lon\nx,") + text + "," + text + "\n", "sites.csv");
        ASSERT_EQ(sites.size(), 1u) << text;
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
        {"name,lat,lon\nx,1100,5\n", 4, "line 2, column 3", "no grid point"},
        {"name,lat,lon\nx,52,5\ny,53,6\nx,54,7\n", 4, "line 4, column 1", "'x' again (first on line 2)"},
        {"name,lat,lon\n,52,5\n", 4, "line 2, column 1", "an empty name"},
        {"name,lat,lon\nup/down,52,5\n", 4, "line 2, column 1", "'/'"},
        {"name,lat,lon\n.x,52,5\n", 4, "line 2, column 1", "starting with '.'"},
        {"name,lat,lon\n\"a\nb\",52,5\n", 4, "line 2, column 1", "control character"},
        {"name,lat,lon\nab\"c,52,5\n", 4, "line 2, column 3", "quote inside an unquoted field"},
        {"name,lat,lon\n\"ab\"c,52,5\n", 4, "line 2, column 5", "text after a closing quote"},
        {"name,lat,lon\nx,52,5\n\"open,1,2\n", 4, "line 3, column 1", "never closes"},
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

}  // namespace
}  // namespace ozone
