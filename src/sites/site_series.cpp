// A site's values of every stored day, and its series rows, by the series program's rules.
#include "sites/site_series.h"

namespace ozone {

SiteSeriesBuilder::SiteSeriesBuilder(const SitePoints& points, const GridFileDays& days)
    : points_(points), days_(days), tables_(std::make_unique<DayTables>()) {
    init_tables(*tables_);
}

void SiteSeriesBuilder::load(const FileDays& days, const SiteEstimator& site, SourceTables& tables) const {
    // In file order, so that a later day of the same date overwrites an earlier one.
    for_each_site_day(days, site, [&](std::size_t row, const SiteDay& day) {
        const auto slot = static_cast<std::size_t>(days.date(row).index - 1);
        tables.inter[slot] = day.estimate;
        tables.grid[slot] = day.nearest_raw;
    });
}

}  // namespace ozone
