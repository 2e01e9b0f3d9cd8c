// The list of sites: a CSV file with the columns name, lat and lon.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "grid/site_estimator.h"

namespace ozone {

struct ListedSite {
    std::string name;  // also the name of the site's text series file
    float lat = 0.0f;  // degrees north, as the dialog would read it
    float lon = 0.0f;  // degrees east
    SiteEstimator estimator;
};

// Reads the sites from the CSV `text` of the file `file_name`. The header names the
// columns name, lat (or latitude) and lon (or longitude) in any order and letter case;
// other columns are ignored. Coordinates are read as the dialog reads a value. Throws
// RunFailure naming the line and column: status 4 for a missing column or value, a
// bad number, a duplicate or unsafe name, an empty list or a site without grid point;
// status 8 for a number beyond single precision.
std::vector<ListedSite> read_site_list(std::string_view text, std::string_view file_name);

// Empty when `name` can serve as a file name in any folder, else what is wrong with it.
std::string_view unsafe_name_problem(std::string_view name);

}  // namespace ozone
