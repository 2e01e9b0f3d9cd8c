// A site's values of every stored day, and its series rows, by the series program's rules.
#include "sites/build/site_series_builder.h"

namespace ozone {

SiteSeriesBuilder::SiteSeriesBuilder(const SitePoints& points, const GridFileDays& days)
    : points_(points), days_(days), tables_(std::make_unique<DayTables>()) {
    init_tables(*tables_);
}

void SiteSeriesBuilder::load(const FileParts& parts, const SiteEstimator& site, SourceTables& tables) const {
    // In file order, so that a later day of the same date overwrites an earlier one.
    for_each_site_day(parts, site, [&](const SiteDay& day, std::int32_t index) {
        const auto slot = static_cast<std::size_t>(index - 1);
        tables.inter[slot] = day.estimate;
        tables.grid[slot] = day.nearest_raw;
    });
}

}  // namespace ozone
