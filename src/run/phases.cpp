// SPDX-License-Identifier: Apache-2.0
// The run phases, in their fixed order.
#include "run/phases.h"

#include <memory>
#include <string>

#include "series/day_tables.h"
#include "series/series_file.h"

namespace ozone {
namespace {

SiteEstimator located(const Site& site) {
    const std::optional<SiteEstimator> estimator = locate_site(site.lat, site.lon);
    if (!estimator) {
        throw run_failure(exit_status::site_without_grid_point, "the site (" + std::to_string(site.lat) + ", " + std::to_string(site.lon) + ") has " +
                                                                    no_grid_point_problem + "; nothing written to " + file_names::series);
    }
    return *estimator;
}

}  // namespace

void run_phases(const Site& site, RunFiles& files, Console& console) {
    const auto tables = std::make_unique<DayTables>();
    init_tables(*tables);
    const SiteEstimator estimator = located(site);
    const auto buffer = std::make_unique<GridDay>();
    load_source(files.model, estimator, tables->model, *buffer, console);
    files.model.check_unchanged();
    load_source(files.first_satellite, estimator, tables->sat, *buffer, console);
    files.first_satellite.check_unchanged();
    write_series(files.series, *tables);
    append_late_satellite(files.series, files.second_satellite, estimator, *buffer, console);
    files.second_satellite.check_unchanged();
    files.series.flush();
}

}  // namespace ozone
