// SPDX-License-Identifier: Apache-2.0
// The list of sites: a CSV file with the columns name, lat and lon.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/site_estimator.h"
#include "text/csv_rows.h"
#include "text/failure.h"

namespace ozone {

struct ListedSite {
    std::string name;        // with --text also the name of the site's series file
    float lat = 0.0f;        // degrees north, as the dialog would read it
    float lon = 0.0f;        // degrees east
    double typed_lat = 0.0;  // the coordinates as typed, for the outputs that show them
    double typed_lon = 0.0;
    std::optional<double> typed_east;  // a longitude written from 180 to 360 east, before it became west
    SiteEstimator estimator;
    bool outside_grid = false;  // beyond 31N-80N, 25W-35E: its values come from the grid's edge
    KeptPlace place;            // where the name stands, for diagnostics
};

// What the list must hold besides unique, valid names and readable coordinates.
struct ListRules {
    bool file_names = true;          // with --text: names of files in one folder
    bool strict = false;             // --strict: a site outside the grid is an error
    bool names_on_each_row = false;  // with --csv: each of a site's lines repeats its name
};

// How the list is laid out, when its header does not say it.
struct ListShape {
    std::optional<char> separator;                      // --separator; else the header's
    std::optional<std::array<std::string, 3>> columns;  // --columns: the name, lat and lon headers
};

// A column of the list besides name, lat and lon (an id, a country, an altitude):
// its header as spelled and each site's value, in list order.
struct ListColumn {
    std::string header;
    std::vector<std::string> values;
};

// The failure for a site whose name stands for the same file as an earlier site's.
RunFailure same_file_name(const ListedSite& first, const ListedSite& again);

// Reads the sites from the CSV `text` of the file `file_name`. The header names the
// columns name, lat (or latitude) and lon (or longitude) in any order and letter case;
// other columns are ignored. Each coordinate is one number, read by the dialog's
// decimal conversion. Throws RunFailure naming the line and column: status 4 for a
// missing column or value, a row with more fields than the header, a bad number, a
// duplicate or unsafe name, an empty list, a site without grid point, or with
// `rules.strict` a site outside the grid; status 8 for a number beyond single
// precision.
// The list's other columns go to `other_columns` when given.
std::vector<ListedSite> read_site_list(std::string_view text, std::string_view file_name, ListRules rules = {},
                                       std::vector<ListColumn>* other_columns = nullptr, const ListShape& shape = {});

// Empty when `name` can stand for a site, and with `rules.file_names` as a file name
// NAME.txt in any folder, with `rules.names_on_each_row` on every line of a CSV,
// else what is wrong with it.
std::string_view name_problem(std::string_view name, ListRules rules);

// What the run says of the list before any work: one line for the longitudes
// counted from 0 to 360, one for each of the first ten sites outside the grid, and
// their number when there are more.
std::vector<std::string> site_list_warnings(const std::vector<ListedSite>& sites, bool outside_missing = false);

}  // namespace ozone
