// SPDX-License-Identifier: Apache-2.0
// An HDF5 file driver that reads and writes through the command's FileSink, so that
// HDF5 places the file's bytes as its in-memory driver would, but straight into the
// output file, holding no descriptor of its own.
#pragma once

#include <cstdint>
#include <hdf5.h>

#include "sites/netcdf/netcdf_interface.h"

namespace ozone {

// A file access property list that opens the file held by `sink`, whose first
// `size` bytes are written already; close it with H5Pclose. Negative on failure.
hid_t sink_file_access(FileSink& sink, std::uint64_t size);

}  // namespace ozone
