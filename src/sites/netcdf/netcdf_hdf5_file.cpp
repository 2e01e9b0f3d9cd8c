// SPDX-License-Identifier: Apache-2.0
// The defined file written to the sink, opened there by HDF5, filled chunk by chunk.
#include "sites/netcdf/netcdf_hdf5_file.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "sites/netcdf/netcdf_definition.h"
#include "sites/netcdf/netcdf_sink_driver.h"

namespace ozone {

Hdf5File::Hdf5File(std::span<const NetcdfStation> stations, const NetcdfDescription& description, FileSink& sink) : shape_(description.chunks) {
    const std::vector<FileVariable> variables = file_variables(description.ground_kinds);
    datasets_.assign(variables.size(), -1);
    const NC_memio defined = define_file(stations, description);
    const int written = sink.write_at(0, {static_cast<const unsigned char*>(defined.memory), defined.size});
    std::free(defined.memory);
    if (written != 0) throw std::runtime_error("the file cannot be written");
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t access = sink_file_access(sink, defined.size);
    if (access >= 0) file_ = H5Fopen(memory_file_name, H5F_ACC_RDWR, access);
    if (access >= 0) H5Pclose(access);
    if (file_ < 0) throw std::runtime_error("the library cannot open it");
    // The data variables' time extent is the axis' length: their chunks go in
    // directly, never through the library that would extend them.
    const std::array<hsize_t, 2> extent = {static_cast<hsize_t>(description.time_count), stations.size()};
    for (std::size_t v = 0; v < variables.size(); ++v) {
        datasets_[v] = H5Dopen2(file_, variables[v].name.c_str(), H5P_DEFAULT);
        if (datasets_[v] < 0 || H5Dset_extent(datasets_[v], extent.data()) < 0) {
            close();
            throw std::runtime_error("cannot open its variable " + variables[v].name);
        }
    }
}

Hdf5File::~Hdf5File() { close(); }

void Hdf5File::close() noexcept {
    for (hid_t& dataset : datasets_) {
        if (dataset >= 0) H5Dclose(dataset);
        dataset = -1;
    }
    if (file_ >= 0) H5Fclose(file_);
    file_ = -1;
}

void Hdf5File::put_groups(std::size_t first_group, std::size_t first_time_chunk, std::span<const GroupChunks> groups) {
    for (std::size_t v = 0; v < datasets_.size(); ++v) {
        if (datasets_[v] < 0 || groups.empty() || groups.front().size() <= v) continue;
        const std::size_t time_chunks = groups.front()[v].size();
        for (std::size_t c = 0; c < time_chunks; ++c) {
            for (std::size_t g = 0; g < groups.size(); ++g) {
                const std::vector<unsigned char>& chunk = groups[g][v][c];
                // An empty chunk holds only fill values: it is left out of the file.
                if (chunk.empty()) continue;
                const std::array<hsize_t, 2> offset = {(first_time_chunk + c) * shape_.days, (first_group + g) * shape_.stations};
                // Filter mask 0: every filter of the variable (shuffle, deflate) was applied.
                if (H5Dwrite_chunk(datasets_[v], H5P_DEFAULT, 0, offset.data(), chunk.size(), chunk.data()) < 0) {
                    throw std::runtime_error("the data cannot be written");
                }
            }
        }
    }
}

void Hdf5File::finish() {
    herr_t status = 0;
    for (hid_t& dataset : datasets_) {
        if (dataset >= 0) status |= H5Dclose(dataset);
        dataset = -1;
    }
    status |= H5Fclose(file_);
    file_ = -1;
    if (status < 0) throw std::runtime_error("the file cannot be completed");
}

}  // namespace ozone
