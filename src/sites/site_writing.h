// SPDX-License-Identifier: Apache-2.0
// The run's main phase: every site's series built on the workers and handed to every
// output, written part by part in list order.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "io/progress_line.h"
#include "sites/assemble/series_span.h"
#include "sites/list/site_list.h"
#include "sites/read/grid_days.h"
#include "sites/write/site_output.h"

namespace ozone {

struct SiteWriting {
    const std::vector<ListedSite>& sites;
    const std::vector<std::unique_ptr<SiteOutput>>& outputs;
    const SitePoints& points;
    const GridDays& days;
    SeriesSpan span;       // begun on by the outputs, with their slot_count
    bool with_rows;        // some output reads the rows
    bool missing_outside;  // a site outside the grid gets no values (--outside-grid missing)
    unsigned jobs;
};

// The grid points any of the sites reads.
SitePoints points_read_by(const std::vector<ListedSite>& sites);

// The series' days within `period`, divided into bands of days when every output
// takes them (none reads the rows) and there is more than one. Throws RunFailure
// (status 2) when the period holds none of the series' days.
SeriesSpan writing_span(const GridDays& days, const std::vector<std::unique_ptr<SiteOutput>>& outputs, DayPeriod period, bool with_rows);

// How many parts' results wait at most, for the outputs' begin().
std::size_t writing_slot_count(unsigned jobs);

// Builds each site's series once on a worker, all of it or band by band of days,
// hands it to every output there, and has the outputs write each part, a group of
// neighbouring sites (of a band), in order, showing how far it is on `progress`.
void write_sites(const SiteWriting& writing, ProgressLine& progress);

}  // namespace ozone
