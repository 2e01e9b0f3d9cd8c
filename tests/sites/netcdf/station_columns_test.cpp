// SPDX-License-Identifier: Apache-2.0
// The list's other columns as variables: names, units, types and the columns left out.
#include "sites/netcdf/station_columns.h"

#include <gtest/gtest.h>

namespace ozone {
namespace {

// Each case passes one header with its values and gives the variable, units, CF standard_name and
// numeric flag expected back. Units written in parentheses or brackets leave the variable's name.
// Headers for height take the name altitude, in metres unless they state other units.
TEST(StationColumns, NamesUnitsAndTypes) {
    struct Case {
        const char* header;
        std::vector<std::string> values;
        const char* variable;
        const char* units;
        const char* standard_name;
        // The column is numeric only if every value keeps its exact text as a number. Empty values
        // do not count against it, as with "1.9" and "". A leading zero or plus keeps the column
        // as text.
        bool numeric;
        const char* why;
    };
    const Case cases[] = {
        {"Altitude (m)", {"1.9", ""}, "altitude", "m", "surface_altitude", true, "units in parentheses; CF's altitude"},
        {"H\xc3\xb6he [m]", {"2373", "5"}, "altitude", "m", "surface_altitude", true, "units in brackets, a German altitude"},
        {"elevation", {"10"}, "altitude", "m", "surface_altitude", true, "an altitude in metres unless the header says otherwise"},
        {"height (ft)", {"10"}, "altitude", "ft", "surface_altitude", true, "the header's own units"},
        {"Temp [K]", {"280.5"}, "Temp", "K", "", true, "any other column keeps its name"},
        {"station_id", {"6260", "60"}, "station_id", "", "", false, "a header naming identifiers"},
        {"WMO", {"6260"}, "WMO", "", "", false, "a WMO number is an identifier"},
        {"number", {"043", "7"}, "number", "", "", false, "a leading zero that a number would lose"},
        {"offset", {"+5", "7"}, "offset", "", "", false, "a leading plus that a number would lose"},
        {"offset", {"-5", "0.5", "0"}, "offset", "", "", true, "numbers as they stand"},
        {"Country", {"NL", "BE"}, "Country", "", "", false, "texts"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        // One column goes in per call, as a header and its values. Warnings are collected but not
        // checked here.
        const std::vector<StationColumn> columns = station_columns({{c.header, c.values}}, warnings);
        ASSERT_EQ(columns.size(), 1u) << c.why;
        EXPECT_EQ(columns[0].variable, c.variable) << c.why;
        EXPECT_EQ(columns[0].units, c.units) << c.why;
        EXPECT_EQ(columns[0].standard_name, c.standard_name) << c.why;
        EXPECT_EQ(columns[0].numeric, c.numeric) << c.why;
        // The header comes back as written, escaped bytes included.
        EXPECT_EQ(columns[0].header, c.header) << "the long_name is the header as written";
    }
}

// A spreadsheet's trailing empty columns are left out without a word; columns named
// like the file's own variables or dimensions are renamed, with a warning.
TEST(StationColumns, EmptyColumnsAndTakenNames) {
    std::vector<std::string> warnings;
    // The empty header and the header of one space have only blank values, so both columns are
    // dropped. The three named columns keep their order, and each name that collides gains "_2".
    const std::vector<StationColumn> columns = station_columns(
        {{"", {"", " "}}, {"station", {"a", "b"}}, {"station_name_strlen", {"1", "2"}}, {"o3_grid", {"x", "y"}}, {" ", {"", ""}}}, warnings);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].variable, "station_2");
    EXPECT_EQ(columns[1].variable, "station_name_strlen_2");
    EXPECT_EQ(columns[2].variable, "o3_grid_2");
    // Each of the three renames gives one warning. The two dropped columns give none.
    EXPECT_EQ(warnings.size(), 3u);
}

}  // namespace
}  // namespace ozone
