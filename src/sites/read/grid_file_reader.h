// A large grid file read in two halves at the same time, as if read in one pass.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "sites/read/grid_days.h"

namespace ozone {

// Where the second half of a file is read from: the day boundary nearest its middle
// if every record were as long as its first line; 0 when the file is too small to
// split. Whether a day really starts there shows only when the first half gets there.
off_t second_half_start(int fd, off_t size);

struct GridFileSource {
    int fd;                 // positioned at the file's start
    std::string name;       // for diagnostics
    std::string activity;   // for diagnostics
    std::size_t size;       // bytes, 0 when unknown
    FileRole role;
    int second_half_fd;     // positioned at second_half_start, or -1 to read in one pass
    std::size_t second_half_start;
};

// Reads the file's days into `parts`, in two halves at once when it has a second
// half. The second half counts only when the first ends exactly where it begins, at
// a day's end, and read without a warning or a failure; otherwise the first half's
// reader goes on through the file. Days, warnings and failures are thus always those
// of one pass, in file order, with true line numbers. Throws as read_point_days.
void read_grid_file(const GridFileSource& source, const SitePoints& points, bool dated_outputs, FileDays& parts,
                    std::vector<std::string>& warnings);

}  // namespace ozone
