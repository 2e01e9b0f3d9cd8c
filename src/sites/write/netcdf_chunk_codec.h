// SPDX-License-Identifier: Apache-2.0
// A station's data chunks as HDF5's shuffle and deflate filters would make them.
#pragma once

#include "sites/write/netcdf_interface.h"

namespace ozone {

inline constexpr int deflate_level = 1;

// Compresses each column of `values` into its chunks, `shape.days` days a chunk.
// Throws std::bad_alloc when zlib has no memory, std::runtime_error("compression
// failed") for any other failure.
void compress_group_chunks(const DatedColumns& values, ChunkShape shape, GroupChunks& chunks);

}  // namespace ozone
