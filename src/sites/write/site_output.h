// SPDX-License-Identifier: Apache-2.0
// One output format of the many-sites command. An output names the files it will
// write before any work, takes their temporary places, learns the series' span once
// the grid files are read, makes each part (a group of neighbouring sites) on a
// worker thread and writes it in list order on the calling thread, and completes;
// then the pending outputs are committed. The run never knows which outputs it feeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "series/series_file.h"
#include "sites/assemble/series_span.h"
#include "sites/assemble/site_series_builder.h"
#include "sites/commit/output_places.h"
#include "sites/commit/pending_outputs.h"
#include "sites/list/site_list.h"

namespace ozone {

class SiteOutput {
public:
    virtual ~SiteOutput() = default;

    // Every file it will write, for the check that no output is an input or another
    // output.
    virtual std::vector<RunFile> planned_files() const = 0;
    // Takes its temporary places; before any grid file is read.
    virtual void reserve(PendingOutputs& pending) = 0;
    // After the grid files are read, before the first site. A part is made in one of
    // `slot_count` slots, which the output keeps; `span` says whether parts go by bands.
    virtual void begin(const SeriesSpan& span, std::size_t slot_count) = 0;
    // Before begin, when no output reads rows: how many days of each site a part
    // should hold, so that the output is made band by band of days across all sites;
    // 0: all days at once. With bands, part p holds the (p / g)th band of the (p % g)th
    // group of sites, for g groups.
    virtual std::int32_t band_days(const SeriesSpan& span) const {
        (void)span;
        return 0;
    }
    // After begin: how many neighbouring sites a part should hold. Parts hold the
    // most that any output asks for, and at most one output asks for more than one.
    virtual std::size_t sites_per_part() const { return 1; }
    // Whether it reads a site's series row by row; if no output does, the rows of the
    // merged days are never made.
    virtual bool reads_rows() const { return true; }
    // On a worker thread, at the same time as other workers in other slots: the
    // series of `site`, the `position`th site of the part in `slot`.
    virtual void add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) = 0;
    // On the worker, after the part's last site.
    virtual void complete_part(std::size_t slot) { (void)slot; }
    // On the calling thread, in list order: the `part`th part, made in `slot`.
    virtual void write_part(std::size_t slot, std::size_t part) = 0;
    // After the last site; the output is then complete under its temporary name.
    virtual void finish() = 0;
    // Whether it holds the series by calendar date (which some days may lie beyond).
    virtual bool dated() const = 0;
    // What it wrote, for the line that ends a successful run ("the CSV out.csv").
    virtual std::string written() const = 0;
};

}  // namespace ozone
