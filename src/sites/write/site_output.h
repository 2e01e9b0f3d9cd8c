// SPDX-License-Identifier: Apache-2.0
// One output format of the many-sites command. The run reserves every output before
// any work, begins them once the grid files are read, gives each site's series rows
// to every output on a worker thread, delivers each site's piece in list order on
// the calling thread, and finishes them; then the pending outputs are committed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "series/series_file.h"
#include "sites/list/site_list.h"

namespace ozone {

// What an output keeps of one site between the worker and the delivery; made once
// per slot and reused, so it may hold scratch space of the worker too.
class SitePiece {
public:
    virtual ~SitePiece() = default;
};

// What the outputs learn once the grid files are read.
struct SeriesSpan {
    std::int32_t time_count;  // dated days from 1950-01-01 on
};

class SiteOutput {
public:
    virtual ~SiteOutput() = default;

    // After the grid files are read, before the first site.
    virtual void begin(const SeriesSpan& span) = 0;
    virtual std::unique_ptr<SitePiece> make_piece() const = 0;
    // On a worker thread: the rows of site `index` of the list, in series order.
    virtual void take(std::size_t index, const ListedSite& site, std::span<const SeriesRow> rows, SitePiece& piece) const = 0;
    // On the calling thread, in list order.
    virtual void deliver(std::size_t index, SitePiece& piece) = 0;
    // After the last site; the output is then complete under its temporary name.
    virtual void finish() = 0;
};

}  // namespace ozone
