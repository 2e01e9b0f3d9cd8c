// SPDX-License-Identifier: Apache-2.0
// A site's values of every stored day, and its series rows, by the series program's rules.
#include "sites/assemble/site_series_builder.h"

namespace ozone {

SiteSeriesBuilder::SiteSeriesBuilder(const SitePoints& points, const GridDays& days)
    : points_(points), days_(days), tables_(std::make_unique<DayTables>()) {
    init_tables(*tables_);
}

void SiteSeriesBuilder::load(const FileDays& parts, const SiteEstimator& site, SourceTables& tables) const {
    // In file order, so that a later day of the same date overwrites an earlier one.
    for_each_site_day(parts, site, [&](const SiteDay& day) { store_day(tables, day.date.index, day.estimate, day.nearest_raw); });
}

}  // namespace ozone
