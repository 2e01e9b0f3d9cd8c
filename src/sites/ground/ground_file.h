// SPDX-License-Identifier: Apache-2.0
// One ground file read, its form told by its content.
#pragma once

#include <string>

#include "sites/ground/ground_record.h"

namespace ozone {

// Reads the ground file at `path`, handing each record to `take`. Throws RunFailure:
// status 4 (8 for a number beyond single precision) at the line and column of a
// malformed file, 12 (8 for a directory) when the file cannot be read.
//
// With `take_second`, a large master file is read by two readers at once: the second,
// on a thread of its own, reads from the first line after the middle on and hands its
// records to `take_second`. They stand only when it read to the end without fault;
// otherwise the first reader reads on through the second half, meeting the fault
// itself at its true line, and hands those records to `take`. Returns whether the
// second reader's records stand.
bool read_ground_file(const std::string& path, const TakeGroundRecord& take, const TakeGroundRecord* take_second = nullptr);

}  // namespace ozone
