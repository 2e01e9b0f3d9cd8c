// SPDX-License-Identifier: Apache-2.0
// A group's data chunks as HDF5's shuffle and deflate filters would make them.
#pragma once

#include "sites/netcdf/netcdf_interface.h"

namespace ozone {

// The deflate level the file's filters declare: the fastest one's, as the header of
// each chunk's stream says.
inline constexpr int deflate_level = 1;

// Compresses each column of `values` into its chunks, `shape.days` days a chunk.
// Throws std::bad_alloc when memory runs out.
void compress_group_chunks(const DatedColumns& values, ChunkShape shape, GroupChunks& chunks);

}  // namespace ozone
