// SPDX-License-Identifier: Apache-2.0
// One site's series, built from the grid days read once for all sites.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "series/series_file.h"
#include "sites/assemble/day_bands.h"
#include "sites/assemble/uncovered_days.h"
#include "sites/list/site_list.h"
#include "sites/read/grid_days.h"

namespace ozone {

// A site's series as a worker builds it once for every output, or one band of its
// days: the merged days 1950-01-01 to 2004-12-31, then one row per day of the second
// satellite file, as the series program writes them. Valid until the next site is
// built.
struct SiteSeries {
    // The merged days' sources: day index k + 1 has merged_day(tables, k), for k below
    // last_merged_day_index and within the band.
    const DayTables& tables;
    // Every row in series order; empty unless rows were asked for.
    std::span<const SeriesRow> rows;
    // The second satellite's rows of the band, in file order.
    std::span<const SeriesRow> late_rows;
    // The band's day indices: first_index to end_index - 1. Only the tables' slots of
    // these days hold this site's values.
    std::int32_t first_index;
    std::int32_t end_index;
};

// Holds scratch tables for one thread; make one per worker.
class SiteSeriesBuilder {
public:
    explicit SiteSeriesBuilder(const SitePoints& points);

    // The site's series over the days of `band`, with its rows when `with_rows` (and
    // the band is the whole series): outputs that take the merged days from the
    // tables need no rows.
    SiteSeries build(const ListedSite& site, bool with_rows, const DayBand& band);
    // The same for a site that gets no values (outside the grid, with --outside-grid
    // missing): every day of the band missing, on the same dates.
    SiteSeries build_missing(const ListedSite& site, bool with_rows, const DayBand& band);

private:
    // The store's places of the points the estimator reads, for the tiles.
    void use_points_of(const SiteEstimator& estimator);
    // Estimates the site's values of the stored days of `run`, a tile at a time, and
    // calls take(tile) for each tile with any day read. With `covering`, the tables of
    // the satellite, the days where it gives both columns are read by no one: the
    // merge takes neither column from this file there.
    struct Tile {
        const PointDays& days;
        std::size_t first;            // the tile's first row
        std::size_t from;             // its first day of the run, from `first`
        std::size_t end;              // beyond its last day of the run, from `first`
        std::size_t needed;           // how many of tile_needed_ are read
        const std::int16_t* nearest;  // the raw values at the nearest point, from `first`
    };
    template <typename Take>
    void for_each_site_tile(const RowRun& run, const SiteEstimator& site, Take take, const SourceTables* covering);
    // Calls take(day) with the site's values of every stored day of all `runs` of a
    // file, in file order.
    template <typename Take>
    void for_each_site_day(const std::vector<RowRun>& runs, const SiteEstimator& site, Take take) {
        for (const RowRun& run : runs) {
            for_each_site_tile(
                run, site,
                [&](const Tile& tile) {
                    for (std::size_t k = 0; k < tile.needed; ++k) {
                        const std::size_t r = tile_needed_[k];
                        take(SiteDay{tile.days.date(tile.first + r), {tile_value_[r], tile_method_[r]}, tile.nearest[r]});
                    }
                },
                nullptr);
        }
    }
    // Stores the site's values of the days someone reads in the file's tables, in file
    // order, so that a later day of the same date overwrites an earlier one; with
    // `covering`, as for_each_site_tile.
    void load(const std::vector<RowRun>& runs, const SiteEstimator& site, SourceTables& tables, const SourceTables* covering) {
        for (const RowRun& run : runs) {
            for_each_site_tile(
                run, site,
                [&](const Tile& tile) {
                    if (!tile.days.consecutive_dates(tile.first)) {
                        for (std::size_t k = 0; k < tile.needed; ++k) {
                            const std::size_t r = tile_needed_[k];
                            store_day(tables, tile.days.date(tile.first + r).index, {tile_value_[r], tile_method_[r]}, tile.nearest[r]);
                        }
                        return;
                    }
                    // One date after another: the days' slots too, stored together. The
                    // days no one reads are stored too, from whatever their estimates
                    // hold; no one reads their slots.
                    const auto slot = static_cast<std::size_t>(tile.days.date(tile.first + tile.from).index - 1);
                    const std::size_t count = tile.end - tile.from;
                    std::copy_n(tile_value_.data() + tile.from, count, tables.inter.data() + slot);
                    std::copy_n(tile_method_.data() + tile.from, count, tables.method.data() + slot);
                    std::copy_n(tile.nearest + tile.from, count, tables.grid.data() + slot);
                },
                covering);
        }
    }

    const SitePoints& points_;
    std::unique_ptr<DayTables> tables_;
    std::vector<std::size_t> site_point_index_;
    std::vector<SeriesRow> rows_;
    // The estimates of the tile being worked on.
    std::array<float, PointDays::tile_days> tile_value_{};
    std::array<EstimateMethod, PointDays::tile_days> tile_method_{};
    // The tile's days someone reads, in order.
    std::array<std::uint8_t, PointDays::tile_days> tile_needed_{};
};

template <typename Take>
void SiteSeriesBuilder::for_each_site_tile(const RowRun& run, const SiteEstimator& site, Take take, const SourceTables* covering) {
    const PointDays& days = *run.days;
    const std::size_t point_count = site.points_used().size();
    std::array<const std::int16_t*, 5> values{};
    for (std::size_t first = run.begin - run.begin % PointDays::tile_days; first < run.end; first += PointDays::tile_days) {
        for (std::size_t i = 0; i < point_count; ++i) values[i] = days.tile_values(first, site_point_index_[i]);
        // Tiles lie far apart: fetch the next one's values while this one is worked on.
        if (first + PointDays::tile_days < run.end) {
            for (std::size_t i = 0; i < point_count; ++i) {
                const std::int16_t* next = days.tile_values(first + PointDays::tile_days, site_point_index_[i]);
                __builtin_prefetch(next);
                __builtin_prefetch(next + 32);
            }
        }
        const std::size_t from = std::max(run.begin, first) - first;
        const std::size_t count = std::min(PointDays::tile_days, run.end - first);
        std::size_t needed = 0;
        if (covering == nullptr) {
            for (std::size_t r = from; r < count; ++r) tile_needed_[needed++] = static_cast<std::uint8_t>(r);
        } else if (days.consecutive_dates(first)) {
            const auto slot = static_cast<std::size_t>(days.date(first + from).index - 1);
            needed = uncovered_days(*covering, slot, from, count, tile_needed_.data());
        } else {
            for (std::size_t r = from; r < count; ++r) {
                const auto slot = static_cast<std::size_t>(days.date(first + r).index - 1);
                if (!gives_both_columns(*covering, slot)) tile_needed_[needed++] = static_cast<std::uint8_t>(r);
            }
        }
        if (needed == 0) continue;
        // Vectors of days where at least a quarter of them are read; the few others one
        // by one.
        if (4 * needed >= count - from) {
            site.estimate_raw_days(values.data(), from, count, tile_value_.data(), tile_method_.data());
        } else {
            for (std::size_t k = 0; k < needed; ++k) {
                const Estimate estimate = site.estimate_raw_day(values.data(), tile_needed_[k]);
                tile_value_[tile_needed_[k]] = estimate.value;
                tile_method_[tile_needed_[k]] = estimate.method;
            }
        }
        // The nearest point comes first among the points used.
        take(Tile{days, first, from, count, needed, values[0]});
    }
}

}  // namespace ozone
