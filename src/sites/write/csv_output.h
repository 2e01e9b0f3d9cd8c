// The long-form CSV of all sites: name,date,o3_inter,o3_grid,source.
#pragma once

#include <string>
#include <string_view>

#include "series/series_file.h"
#include "sites/write/dated_values.h"

namespace ozone {

inline constexpr std::string_view csv_header = "name,date,o3_inter,o3_grid,source\n";

// A name as a CSV field: quoted (quotes doubled) when it holds a comma, a quote, a
// blank at either end or a line break.
std::string csv_name_field(std::string_view name);

// Appends the line of one row of a site's series, with its ISO date and an empty
// field for a missing value; nothing for a row beyond the dated span.
void append_csv_row(std::string& out, std::string_view name_field, const SeriesRow& row, const IsoDates& dates);

}  // namespace ozone
