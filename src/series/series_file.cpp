// SPDX-License-Identifier: Apache-2.0
// Writing the series: the merge rule and the appended satellite days.
#include "series/series_file.h"

#include <algorithm>
#include <array>

#include "io/record_file.h"
#include "text/field_format.h"

namespace ozone {
namespace {

// Written line by line before any day, so the first day's line is the tenth line of the file.
constexpr std::array<const char*, 9> header_lines = {
    " DAILY TOTAL OZONE FOR THE PERIOD JAN,1 1950 - MAR, 20 2009",
    " o3_inter - total O3 from bilinear interpolation",
    " o3_grid  - total O3 from the grid point closest to the site",
    " index=0 if ozone from KAVRIN4 model",
    " index=1 if ozone from the satellite observations",
    " no ozone data o3_inter=-99.9; o3_grid=-99",
    "*******************************************",
    " year mm dd jul o3_inter    o3_grid   index",
    "*******************************************",
};

}  // namespace

// The series layout: 1X, I4, 2(1X, I2), 1X, I3, 4X, F5.1, 5X, I3, 10X, I1, each field
// written in place.
void write_series_values(char* line, const SeriesRow& row) {
    // The fields before o3_inter take 1+4+1+2+1+2+1+3+4 = 19 columns, so F5.1 fills columns 19-23.
    // Then 5X brings I3 to columns 29-31, and 10X brings I1 to column 42, the last of the 43.
    write_fixed_field(line + series_date_width, row.o3_inter, 5, 1);
    write_integer_field(line + 29, row.o3_grid, 3);
    write_integer_field(line + 42, row.index, 1);
}

// The blank fill gives the 1X and 4X gaps. The date fields land at offsets 1, 6, 9 and 12, and the
// value fields follow from write_series_values.
void append_series_line(std::string& line, const SeriesRow& row) {
    std::array<char, series_line_width> text;
    text.fill(' ');
    write_integer_field(&text[1], row.year, 4);
    write_integer_field(&text[6], row.month, 2);
    write_integer_field(&text[9], row.day, 2);
    write_integer_field(&text[12], row.jul, 3);
    write_series_values(text.data(), row);
    line.append(text.data(), text.size());
}

// Each thread reuses its own buffer, so no row allocates once the buffer has grown and no two
// threads share it.
void write_series_row(OutputFile& series, const SeriesRow& row) {
    thread_local std::string line;
    line.clear();
    append_series_line(line, row);
    series.write_line(line);
}

// Each column is checked against its own threshold, and a failing value is replaced by its missing
// marker. The method is kept even when o3_inter is shown as missing, and index is 1 whatever the
// values.
SeriesRow late_satellite_row(const SiteDay& day) {
    return {day.date.year,
            day.date.month,
            day.date.day,
            day.date.jul,
            day.estimate.value > series_data_threshold ? day.estimate.value : missing_inter,
            day.nearest_raw > series_data_threshold_grid ? day.nearest_raw : missing_grid,
            1,
            day.estimate.method};
}

void write_series_header(OutputFile& series) {
    for (const char* line : header_lines) write_text_line(series, line);
}

// Rows follow the header in calendar order, one per day index from 1 to last_merged_day_index.
void write_series(OutputFile& series, const DayTables& tables) {
    write_series_header(series);
    for_each_merged_date(
        [&](std::int32_t year, std::int32_t month, std::int32_t day) { write_series_row(series, merged_row(tables, year, month, day)); });
}

// Each row is written as its day is read, after whatever the series already holds, with no slot or
// table in between.
void append_late_satellite(OutputFile& series, InputFile& satellite, const SiteEstimator& site, GridDay& buffer, const Warn& warn) {
    for_each_site_day(satellite, FileRole::appended, site, buffer, warn,
                      [&](const SiteDay& day) { write_series_row(series, late_satellite_row(day)); });
}

}  // namespace ozone
