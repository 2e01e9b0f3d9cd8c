// SPDX-License-Identifier: Apache-2.0
// Loading a grid file into a source's day tables.
#include "series/day_tables.h"

#include "series/site_days.h"

namespace ozone {

void init_tables(DayTables& tables) {
    for (SourceTables* source : {&tables.model, &tables.sat}) {
        source->inter.fill(missing_inter);
        source->grid.fill(missing_grid);
        source->method.fill(EstimateMethod::nearest_grid_point);
    }
}

void load_source(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn) {
    for_each_site_day(file, FileRole::day_tables, site, buffer, warn,
                      [&](const SiteDay& day) { store_day(tables, day.date.index, day.estimate, day.nearest_raw); });
}

}  // namespace ozone
