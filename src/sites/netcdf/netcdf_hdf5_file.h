// SPDX-License-Identifier: Apache-2.0
// The file opened through HDF5 on the command's sink: the defined file written
// first, then the stations' chunks written directly as they come.
#pragma once

#include <hdf5.h>
#include <span>
#include <vector>

#include "sites/netcdf/netcdf_interface.h"

namespace ozone {

class Hdf5File final : public NetcdfFile {
public:
    // Defines the file, writes it to `sink` and opens it there; throws
    // std::runtime_error.
    Hdf5File(std::span<const NetcdfStation> stations, const NetcdfDescription& description, FileSink& sink);
    ~Hdf5File() override;
    void put_groups(std::size_t first_group, std::size_t first_time_chunk, std::span<const GroupChunks> groups) override;
    void finish() override;

private:
    void close() noexcept;

    ChunkShape shape_;
    hid_t file_ = -1;
    std::vector<hid_t> datasets_;  // in the order of file_variables
};

}  // namespace ozone
