// SPDX-License-Identifier: Apache-2.0
// A site's values of every stored day, and its series rows, by the series program's rules.
#include "sites/assemble/site_series_builder.h"

namespace ozone {

SiteSeriesBuilder::SiteSeriesBuilder(const SitePoints& points) : points_(points), tables_(std::make_unique<DayTables>()) { init_tables(*tables_); }

void SiteSeriesBuilder::use_points_of(const SiteEstimator& estimator) {
    site_point_index_.clear();
    for (const GridPoint point : estimator.points_used()) site_point_index_.push_back(points_.index_of(point));
}

SiteSeries SiteSeriesBuilder::build(const ListedSite& site, bool with_rows, const DayBand& band) {
    const SiteEstimator& estimator = site.estimator;
    use_points_of(estimator);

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

SiteSeries SiteSeriesBuilder::build_missing(const ListedSite& site, bool with_rows, const DayBand& band) {
    // Every slot of the band's days holds the markers in both tables; later sites
    // write the slots they read anew, as they do after any site.
    const std::int32_t first = std::max(band.first_index, 1);
    const std::int32_t end = std::min(band.end_index, day_capacity + 1);
    for (SourceTables* source : {&tables_->model, &tables_->sat}) {
        for (std::int32_t index = first; index < end; ++index)
            store_day(*source, index, {missing_inter, EstimateMethod::nearest_grid_point}, missing_grid);
    }
    rows_.clear();
    if (with_rows) {
        for_each_merged_date(
            [&](std::int32_t year, std::int32_t month, std::int32_t day) { rows_.push_back(merged_row(*tables_, year, month, day)); });
    }
    const std::size_t merged_rows = rows_.size();
    // The second satellite's days, found as for any site, their values left out.
    use_points_of(site.estimator);
    for_each_site_day(band.second_satellite, site.estimator, [&](const SiteDay& day) {
        rows_.push_back(late_satellite_row({day.date, {missing_inter, EstimateMethod::nearest_grid_point}, missing_grid}));
    });
    const std::span<const SeriesRow> rows(rows_);
    return {*tables_, with_rows ? rows : std::span<const SeriesRow>(), rows.subspan(merged_rows), band.first_index, band.end_index};
}

}  // namespace ozone
