// SPDX-License-Identifier: Apache-2.0
// The command line of the many-sites command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "series/day_placement.h"
#include "sites/ground/comparison.h"
#include "sites/ground/ground_data.h"
#include "sites/list/site_list.h"

namespace ozone {

// What a site outside the grid gets: the edge's values, none, or the run refuses it.
enum class OutsideGrid { edge, missing, error };

struct SitesOptions {
    std::string sites;                                  // the site list, or "-" for standard input
    std::string input = ".";                            // the folder of the three grid files
    std::optional<std::string> text;                    // folder for one series file per site
    std::optional<std::string> netcdf;                  // the NetCDF file
    std::optional<std::string> csv;                     // the CSV file
    std::vector<std::string> ground;                    // --ground: files of the stations' own measurements
    bool direct_sun_only = false;                       // --ground-obs direct-sun
    std::optional<std::string> link_column;             // --link: the list's column of station ids
    GroundRange ground_range;                           // --ground-range
    std::optional<Instrument> ground_instrument;        // --ground-instrument
    std::optional<std::string> compare;                 // --compare: statistics of estimates against ground data
    std::optional<std::string> summary;                 // --summary: the network's figures from them
    std::size_t compare_min_days = default_month_days;  // --compare-min-days: a month's fewest pairs for the drift
    std::optional<DayPeriod> period;                    // --from and --to: the days kept
    unsigned jobs = 0;                                  // threads; 0 until set
    bool quiet = false;
    OutsideGrid outside_grid = OutsideGrid::edge;  // --outside-grid (--strict: error)
    ListShape list_shape;                          // --separator and --columns
    bool help = false;
    bool version = false;
};

struct UsageError {
    std::string message;     // one line, without the program name
    bool show_usage = true;  // the --help text follows; else a hint to it
};

// The --help text, which also follows a usage error.
const std::string& sites_usage();

// Throws UsageError for an unknown option, a missing or bad value, no site list or
// more than one, or no output at all. --help and --version need nothing else.
SitesOptions parse_sites_options(const std::vector<std::string>& arguments);

}  // namespace ozone
