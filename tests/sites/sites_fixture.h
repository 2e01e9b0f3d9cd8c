// SPDX-License-Identifier: Apache-2.0
// Grid files with every kind of day the many-sites command must treat as the series
// program does, and a list of sites that reach every branch of the estimate.
#pragma once

#include <string>

#include "support/grid_text.h"
#include "support/temp_dir.h"

namespace ozone::testing {

// The grid point 60N 20E (row 21, column 46) never holds data.
inline int fixture_value(int row, int col, int day_number) {
    if (row == 21 && col == 46) return 0;
    if (row == 29 && col == 31 && day_number % 3 == 0) return 99;   // 52N 5E: a missing corner now and then
    if (row == 28 && col == 32 && day_number % 5 == 0) return 100;  // 53N 6E: exactly 100, a valid corner
    return 200 + 3 * row + 2 * col + 7 * (day_number % 11);
}

inline std::string fixture_day(int year, int month, int day, int day_number) {
    return grid_day_text(year, month, day, [=](int row, int col) { return fixture_value(row, col, day_number); });
}

// Out-of-order and repeated dates, a day whose month cannot be, a short record, a
// day cut short at the end of the file; appended days out of order, repeated, one on
// a merged date, and one far beyond 2099.
inline void write_fixture_grids(const TempDir& dir) {
    std::string model = fixture_day(1987, 3, 2, 1) + fixture_day(1987, 3, 1, 2) + fixture_day(1987, 3, 3, 3) + fixture_day(1987, 3, 2, 4) +
                        fixture_day(1987, 13, 1, 5) + fixture_day(1950, 1, 1, 6);
    const std::size_t short_record = model.find("\r\n", model.size() / 2);
    model.replace(short_record - 40, 40, "");  // the last ten values of that record read as 0
    model += fixture_day(2004, 12, 31, 7).substr(0, 265 * 20);
    dir.write("kavrin4_new.txt", model);
    // 1987-03-01 holds the exact 100 at 53N 6E: the satellite's o3_grid there is no data.
    dir.write("niwa_new.txt", fixture_day(1987, 3, 3, 8) + fixture_day(1960, 6, 1, 9) + fixture_day(1960, 6, 1, 10) + fixture_day(1987, 3, 1, 20));
    dir.write("omi_new.txt", fixture_day(2005, 1, 2, 11) + fixture_day(2005, 1, 1, 12) + fixture_day(2005, 1, 2, 13) + fixture_day(2005, 0, 5, 14) +
                                 fixture_day(2120, 6, 1, 15) + fixture_day(1987, 3, 2, 17) + fixture_day(2005, 2, 1, 16));
}

struct FixtureSite {
    const char* name;
    const char* lat;
    const char* lon;
};

inline constexpr FixtureSite fixture_sites[] = {
    {"grid point", "52", "5"},
    {"cell, interior", "52.10", "5.18"},
    {"south edge", "31", "10"},
    {"east edge", "45", "35"},
    {"north of the grid", "85", "40"},
    {"south-west of it", "20", "-30"},
    {"\"tie\" of rows and columns", "52.5", "5.5"},
    {"nearest point missing", "60.2", "19.9"},
    {"nearest point at times exactly 100", "53.1", "5.9"},
};

}  // namespace ozone::testing
