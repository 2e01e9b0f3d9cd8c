// SPDX-License-Identifier: Apache-2.0
// The defined file opened as an HDF5 image, filled chunk by chunk, and taken over.
#include "sites/write/netcdf_file_image.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "sites/write/netcdf_definition.h"

namespace ozone {
namespace {

// HDF5's in-memory file grows by this much at a time.
constexpr std::size_t growth = 16 << 20;

}  // namespace

void* KeptImage::allocate(size_t size, H5FD_file_image_op_t, void*) { return std::malloc(size); }
void* KeptImage::copy(void* to, const void* from, size_t size, H5FD_file_image_op_t, void*) { return std::memcpy(to, from, size); }
void* KeptImage::resize(void* buffer, size_t size, H5FD_file_image_op_t, void*) { return std::realloc(buffer, size); }

herr_t KeptImage::release(void* buffer, H5FD_file_image_op_t op, void* self) {
    if (op == H5FD_FILE_IMAGE_OP_FILE_CLOSE) {
        static_cast<KeptImage*>(self)->buffer = buffer;
    } else {
        std::free(buffer);
    }
    return 0;
}

Hdf5File::Hdf5File(std::span<const NetcdfStation> stations, const NetcdfDescription& description) : shape_(description.chunks) {
    datasets_.fill(-1);
    const NC_memio defined = define_file(stations, description);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    H5FD_file_image_callbacks_t callbacks = {&KeptImage::allocate, &KeptImage::copy, &KeptImage::resize, &KeptImage::release, &KeptImage::share,
                                             &KeptImage::unshare,  &image_};
    const bool ready = access >= 0 && H5Pset_fapl_core(access, growth, false) >= 0 && H5Pset_file_image_callbacks(access, &callbacks) >= 0 &&
                       H5Pset_file_image(access, defined.memory, defined.size) >= 0;
    std::free(defined.memory);
    if (ready) file_ = H5Fopen(memory_file_name, H5F_ACC_RDWR, access);
    if (access >= 0) H5Pclose(access);
    if (file_ < 0) throw std::runtime_error("the library cannot build it in memory");
    // The data variables' time extent is the axis' length: their chunks go in
    // directly, never through the library that would extend them.
    const std::array<hsize_t, 2> extent = {static_cast<hsize_t>(description.time_count), stations.size()};
    for (std::size_t v = 0; v < data_variables.size(); ++v) {
        datasets_[v] = H5Dopen2(file_, data_variables[v].name, H5P_DEFAULT);
        if (datasets_[v] < 0 || H5Dset_extent(datasets_[v], extent.data()) < 0) {
            close();
            throw std::runtime_error(std::string("cannot open its variable ") + data_variables[v].name);
        }
    }
}

Hdf5File::~Hdf5File() {
    close();
    std::free(image_.buffer);
}

void Hdf5File::close() noexcept {
    for (hid_t& dataset : datasets_) {
        if (dataset >= 0) H5Dclose(dataset);
        dataset = -1;
    }
    if (file_ >= 0) H5Fclose(file_);
    file_ = -1;
}

void Hdf5File::put_group(std::size_t group, const GroupChunks& chunks) {
    for (std::size_t v = 0; v < datasets_.size(); ++v) {
        for (std::size_t c = 0; c < chunks[v].size(); ++c) {
            const std::array<hsize_t, 2> offset = {c * shape_.days, group * shape_.stations};
            // Filter mask 0: every filter of the variable (shuffle, deflate) was applied.
            errno = 0;
            if (H5Dwrite_chunk(datasets_[v], H5P_DEFAULT, 0, offset.data(), chunks[v][c].size(), chunks[v][c].data()) < 0) {
                // The in-memory image could not grow.
                if (errno == ENOMEM) throw std::bad_alloc();
                throw std::runtime_error("the data cannot be written");
            }
        }
    }
}

std::span<const unsigned char> Hdf5File::finish() {
    herr_t status = 0;
    for (hid_t& dataset : datasets_) {
        status |= H5Dclose(dataset);
        dataset = -1;
    }
    status |= H5Fflush(file_, H5F_SCOPE_GLOBAL);
    // The file's true length: the buffer grows in steps and is longer.
    const ssize_t size = H5Fget_file_image(file_, nullptr, 0);
    status |= H5Fclose(file_);
    file_ = -1;
    if (status < 0 || size < 0 || image_.buffer == nullptr) throw std::runtime_error("the file cannot be completed");
    return {static_cast<const unsigned char*>(image_.buffer), static_cast<std::size_t>(size)};
}

}  // namespace ozone
