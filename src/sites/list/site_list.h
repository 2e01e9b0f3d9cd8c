// The list of sites: a CSV file with the columns name, lat and lon.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "grid/site_estimator.h"
#include "text/failure.h"

namespace ozone {

struct ListedSite {
    std::string name;  // with --text also the name of the site's series file
    float lat = 0.0f;  // degrees north, as the dialog would read it
    float lon = 0.0f;  // degrees east
    SiteEstimator estimator;
    long line = 0;  // where the name stands in the list, for diagnostics
    int column = 0;
    std::string line_text;
};

// What the list's names must be besides unique, not empty, valid UTF-8 and free of
// control characters.
struct NameRules {
    bool file_names = true;  // with --text: names of files in one folder
};

// The failure for a site whose name stands for the same file as an earlier site's.
RunFailure same_file_name(std::string_view file_name, const ListedSite& first, const ListedSite& again);

// Reads the sites from the CSV `text` of the file `file_name`. The header names the
// columns name, lat (or latitude) and lon (or longitude) in any order and letter case;
// other columns are ignored. Coordinates are read as the dialog reads a value. Throws
// RunFailure naming the line and column: status 4 for a missing column or value, a
// bad number, a duplicate or unsafe name, an empty list or a site without grid point;
// status 8 for a number beyond single precision.
std::vector<ListedSite> read_site_list(std::string_view text, std::string_view file_name, NameRules rules = {});

// Empty when `name` can stand for a site, and with `rules.file_names` as a file name
// NAME.txt in any folder, else what is wrong with it.
std::string_view name_problem(std::string_view name, NameRules rules);

}  // namespace ozone
