// SPDX-License-Identifier: Apache-2.0
// A grid file read for all sites: a large one in two halves at the same time, as if
// read in one pass.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "series/grid_files.h"
#include "sites/read/grid_days.h"

namespace ozone {

// One open grid file, as a reading thread gets it.
struct GridFileSource {
    int fd;                                // positioned at the file's start
    std::string name;                      // for diagnostics
    GridFileKind kind;                     // its activity and role
    std::uint64_t size;                    // bytes, 0 when unknown
    std::uint64_t split_size;              // bytes from which it, and each half, is read in halves; 0: never
    std::atomic<std::uint64_t>* progress;  // bytes read so far, or null
};

// Reads the file's days into `parts`, in two halves at once when it is split, and
// each half so again when it is large enough: up to four parts at once. Every part
// is read from the same open file, so a file replaced meanwhile cannot mix into it.
// A second half counts only when its first ends exactly where it begins, at a day's
// end, and it read without a warning or a failure; otherwise the first half's reader
// goes on through it. Days, warnings and failures are thus always those of one pass,
// in file order, with true line numbers. Throws as read_point_days.
void read_grid_file(const GridFileSource& source, const SitePoints& points, FileDays& parts, std::vector<std::string>& warnings);

}  // namespace ozone
