// SPDX-License-Identifier: Apache-2.0
// Sites on the workers, parts in order.
#include "sites/site_writing.h"

#include <algorithm>
#include <limits>
#include <string>

#include "sites/assemble/day_bands.h"
#include "sites/assemble/ordered_work.h"
#include "sites/assemble/site_series_builder.h"
#include "sites/write/dated_values.h"
#include "text/failure.h"

namespace ozone {
namespace {

// How far the run is after `part`: the sites written, and with bands the day they
// are written to.
void show_progress(ProgressLine& progress, std::size_t part, std::size_t groups, std::size_t written, std::size_t sites, const SeriesSpan& span,
                   const IsoDates& dates) {
    // The figure written counts only sites of the current band. With bands, it runs up to the
    // total again for each band.
    std::string line = program_name() + ": " + std::to_string(written) + " of " + std::to_string(sites) + " sites written";
    bool last = written == sites;
    if (span.band_days > 0) {
        // part / groups is the band. For example, with first_index 100, band_days 30 and the
        // second band, the end is 99 + 2 × 30 = 159, then capped at last_index.
        const std::int32_t band_end = span.first_index - 1 + static_cast<std::int32_t>(part / groups + 1) * span.band_days;
        const std::int32_t last_day = std::min(band_end, span.last_index);
        line += " to " + std::string(dates.of(last_day));
        // Passed to show as the final line only when every site is written through the last day of
        // the series.
        last = last && last_day == span.last_index;
    }
    progress.show(line, last);
}

}  // namespace

SitePoints points_read_by(const std::vector<ListedSite>& sites) {
    std::vector<GridPoint> used;
    for (const ListedSite& site : sites) used.insert(used.end(), site.estimator.points_used().begin(), site.estimator.points_used().end());
    // Sites sharing a point list it more than once; SitePoints keeps one of each.
    return SitePoints(used);
}

SeriesSpan writing_span(const GridDays& days, const std::vector<std::unique_ptr<SiteOutput>>& outputs, DayPeriod period, bool with_rows) {
    SeriesSpan span = series_span(days, period);
    if (span.day_count() == 0) {
        throw run_failure(exit_status::usage, "the period from --from " + iso_date_of_index(span.first_index) +
                                                  " holds no day of the series, which ends on " + iso_date_of_index(span.last_index) +
                                                  "; nothing written");
    }
    if (with_rows) return span;
    std::int32_t band_days = std::numeric_limits<std::int32_t>::max();
    // The smallest band any output asks for is used; for example, 365 and 90 give 90. A result of
    // 0, or one not shorter than the series, leaves the span unbanded.
    for (const auto& output : outputs) band_days = std::min(band_days, output->band_days(span));
    if (band_days > 0 && band_days < span.day_count()) span.band_days = band_days;
    return span;
}

std::size_t writing_slot_count(unsigned jobs) { return ordered_slot_count(jobs); }

void write_sites(const SiteWriting& writing, ProgressLine& progress) {
    // Named once: a lambda may not capture a structured binding in every compiler.
    const std::vector<ListedSite>& sites = writing.sites;
    const std::vector<std::unique_ptr<SiteOutput>>& outputs = writing.outputs;
    const SeriesSpan& span = writing.span;
    const bool with_rows = writing.with_rows;
    const bool missing_outside = writing.missing_outside;
    const unsigned jobs = writing.jobs;
    const GridDays& days = writing.days;
    const SitePoints& points = writing.points;
    // At most this many parts are in flight. Outputs keep one buffer per slot, chosen by part %
    // slots.
    const std::size_t slots = ordered_slot_count(jobs);
    const std::vector<DayBand> bands =
        span.band_days > 0 ? day_bands(days, span.band_days, span.first_index, span.last_index) : std::vector{whole_series(days)};
    const IsoDates dates(span.band_days > 0 ? span.last_index : 0);
    std::size_t per_part = 1;
    // At least 1. The largest part any output wants sets the group size for all outputs.
    for (const auto& output : outputs) per_part = std::max(per_part, output->sites_per_part());
    // Rounded up: 10 sites at 4 per part give 3 groups, and sites_before gives 0, 4, 8 and 10.
    const std::size_t groups = (sites.size() + per_part - 1) / per_part;
    const auto sites_before = [&](std::size_t group) { return std::min(group * per_part, sites.size()); };
    auto make_worker = [&] {
        // Each worker owns its builder, and the lambda is mutable so the builder's state carries
        // over between its parts.
        return [&, builder = SiteSeriesBuilder(points)](std::size_t part) mutable {
            // Parts run band by band, so part = band × groups + group. With 3 groups, part 7 is
            // group 1 of band 2.
            const std::size_t group = part % groups;
            const DayBand& band = bands[part / groups];
            for (std::size_t i = sites_before(group); i < sites_before(group + 1); ++i) {
                const SiteSeries series = sites[i].outside_grid && missing_outside ? builder.build_missing(sites[i], with_rows, band)
                                                                                   : builder.build(sites[i], with_rows, band);
                // The site's place within its part, counted from 0.
                for (const auto& output : outputs) output->add_site(part % slots, i - sites_before(group), sites[i], series);
            }
            for (const auto& output : outputs) output->complete_part(part % slots);
        };
    };
    auto write_in_order = [&](std::size_t part) {
        // Called in part order, so each output writes its parts in sequence from the slot a worker
        // filled.
        for (const auto& output : outputs) output->write_part(part % slots, part);
        show_progress(progress, part, groups, sites_before(part % groups + 1), sites.size(), span, dates);
    };
    // One part for each group in each band.
    run_in_order_by_slot(groups * bands.size(), jobs, make_worker, write_in_order);
}

}  // namespace ozone
