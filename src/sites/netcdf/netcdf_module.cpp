// SPDX-License-Identifier: Apache-2.0
// The NetCDF module's entry: the NetCDF C library defines the file in memory, HDF5
// opens it in the command's output file through a driver of ours, and the data
// chunks, compressed on the worker threads, go in through HDF5's direct chunk write
// as they come. The chunks carry the filters the variables declare, so every reader
// decodes them.
#include <hdf5.h>

#include "sites/netcdf/netcdf_chunk_codec.h"
#include "sites/netcdf/netcdf_hdf5_file.h"

namespace ozone {
namespace {

class Hdf5Module final : public NetcdfModule {
public:
    void compress_group(const DatedColumns& values, ChunkShape shape, GroupChunks& chunks) const override {
        compress_group_chunks(values, shape, chunks);
    }

    std::unique_ptr<NetcdfFile> create(std::span<const NetcdfStation> stations, const NetcdfDescription& description, FileSink& sink) const override {
        return std::make_unique<Hdf5File>(stations, description, sink);
    }
};

}  // namespace
}  // namespace ozone

extern "C" const ozone::NetcdfModule* ozone_sites_netcdf_module() {
    // Before any other HDF5 call: no teardown at the program's exit. After a failed
    // write, HDF5 may still list the output it could not close, and closing it again
    // at exit crashed the program after its diagnostic. Every file that worked is
    // closed by then; one that failed is discarded.
    [[maybe_unused]] static const herr_t no_teardown_at_exit = H5dont_atexit();
    static const ozone::Hdf5Module module;
    return &module;
}
