// SPDX-License-Identifier: Apache-2.0
// The NetCDF file defined in memory: everything but the data chunks.
#pragma once

#include <netcdf.h>
#include <netcdf_mem.h>

#include <span>

#include "sites/netcdf/netcdf_interface.h"

namespace ozone {

// The name the file has inside the libraries; it is never opened on disk. No file
// can have it (its folder is a device): the library's probe for an existing file of
// that name fails at once and touches nothing of the user's.
inline constexpr const char* memory_file_name = "/dev/null/ozone_sites.nc";

// Defines the file through the NetCDF library in memory (diskless, made as a file
// on disk is, so that the library may open the file for writing later), with the
// coordinates and the stations' columns written, and returns its bytes, which the
// caller frees.
// Data variables are (time, station), time the unlimited dimension, as every tool of
// the field reads them, in chunks of description.chunks. Throws std::runtime_error
// with the library's reason.
NC_memio define_file(std::span<const NetcdfStation> stations, const NetcdfDescription& description);

}  // namespace ozone
