// SPDX-License-Identifier: Apache-2.0
// A site's values of every stored day, and its series rows, by the series program's rules.
#include "sites/assemble/site_series_builder.h"

namespace ozone {

SiteSeriesBuilder::SiteSeriesBuilder(const SitePoints& points) : points_(points), tables_(std::make_unique<DayTables>()) { init_tables(*tables_); }

SiteSeries SiteSeriesBuilder::build(const ListedSite& site, bool with_rows, const DayBand& band) {
    const SiteEstimator& estimator = site.estimator;
    site_point_index_.clear();
    for (const GridPoint point : estimator.points_used()) site_point_index_.push_back(points_.index_of(point));

    // The tables were filled with the markers once: every site writes the same slots
    // of the satellite's table, those of the band's stored days, in the same order, so
    // nothing of the site before stays in the band's slots.
    load(band.first_satellite, estimator, tables_->sat, nullptr);
    // The merge reads the model's values of a date only where the satellite lacks one
    // of them: the model's other slots may keep the site before's values unread.
    load(band.model, estimator, tables_->model, &tables_->sat);
    rows_.clear();
    if (with_rows) {
        for_each_merged_date(
            [&](std::int32_t year, std::int32_t month, std::int32_t day) { rows_.push_back(merged_row(*tables_, year, month, day)); });
    }
    const std::size_t merged_rows = rows_.size();
    for_each_site_day(band.second_satellite, estimator, [&](const SiteDay& day) { rows_.push_back(late_satellite_row(day)); });
    const std::span<const SeriesRow> rows(rows_);
    return {*tables_, with_rows ? rows : std::span<const SeriesRow>(), rows.subspan(merged_rows), band.first_index, band.end_index};
}

}  // namespace ozone
