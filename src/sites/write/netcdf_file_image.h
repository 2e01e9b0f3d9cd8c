// SPDX-License-Identifier: Apache-2.0
// The file as an HDF5 image in memory: the defined file opened there, each station's
// chunks written directly, and the finished image's bytes handed over.
#pragma once

#include <array>
#include <hdf5.h>
#include <span>

#include "sites/write/netcdf_interface.h"

namespace ozone {

// HDF5's allocation callbacks for in-memory files, so that the buffer of the closed
// file is kept rather than freed: the file's bytes are taken without a copy.
struct KeptImage {
    void* buffer = nullptr;

    static void* allocate(size_t size, H5FD_file_image_op_t, void*);
    static void* copy(void* to, const void* from, size_t size, H5FD_file_image_op_t, void*);
    static void* resize(void* buffer, size_t size, H5FD_file_image_op_t, void*);
    static herr_t release(void* buffer, H5FD_file_image_op_t op, void* self);
    static void* share(void* self) { return self; }
    static herr_t unshare(void*) { return 0; }
};

class Hdf5File final : public NetcdfFile {
public:
    // Defines the file and opens it as an image; throws std::runtime_error.
    Hdf5File(std::span<const NetcdfStation> stations, const NetcdfDescription& description);
    ~Hdf5File() override;
    void put_group(std::size_t group, const GroupChunks& chunks) override;
    std::span<const unsigned char> finish() override;

private:
    void close() noexcept;

    ChunkShape shape_;
    KeptImage image_;
    hid_t file_ = -1;
    std::array<hid_t, data_variables.size()> datasets_;  // in the order of data_variables
};

}  // namespace ozone
