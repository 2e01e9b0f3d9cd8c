// SPDX-License-Identifier: Apache-2.0
// The sink driver's callbacks: the end of allocation and of the file kept here, every
// read and write passed to the sink.
#include "sites/netcdf/netcdf_sink_driver.h"

#include <cstdlib>
#include <cstring>

namespace ozone {
namespace {

// What the property list carries to the driver's open.
struct SinkInfo {
    FileSink* sink;
    std::uint64_t size;
};

struct SinkFile {
    H5FD_t public_part;  // first, as HDF5 reads the driver's file through it
    FileSink* sink;
    haddr_t end_of_allocation;
    haddr_t end_of_file;
};

SinkFile* sink_file(const H5FD_t* file) { return reinterpret_cast<SinkFile*>(const_cast<H5FD_t*>(file)); }

H5FD_t* open_file(const char*, unsigned, hid_t access, haddr_t) {
    const auto* info = static_cast<const SinkInfo*>(H5Pget_driver_info(access));
    if (info == nullptr) return nullptr;
    auto* file = static_cast<SinkFile*>(std::calloc(1, sizeof(SinkFile)));
    if (file == nullptr) return nullptr;
    file->sink = info->sink;
    file->end_of_file = info->size;
    return &file->public_part;
}

herr_t close_file(H5FD_t* file) {
    std::free(sink_file(file));
    return 0;
}

// The features of HDF5's in-memory driver, so that the library lays the file out as
// it would there: metadata and small raw data aggregated, metadata accumulated.
herr_t query(const H5FD_t*, unsigned long* flags) {
    if (flags != nullptr) {
        *flags = H5FD_FEAT_AGGREGATE_METADATA | H5FD_FEAT_ACCUMULATE_METADATA | H5FD_FEAT_DATA_SIEVE | H5FD_FEAT_AGGREGATE_SMALLDATA;
    }
    return 0;
}

haddr_t get_end_of_allocation(const H5FD_t* file, H5FD_mem_t) { return sink_file(file)->end_of_allocation; }

herr_t set_end_of_allocation(H5FD_t* file, H5FD_mem_t, haddr_t address) {
    sink_file(file)->end_of_allocation = address;
    return 0;
}

haddr_t get_end_of_file(const H5FD_t* file, H5FD_mem_t) { return sink_file(file)->end_of_file; }

herr_t read_bytes(H5FD_t* handle, H5FD_mem_t, hid_t, haddr_t address, size_t size, void* into) {
    SinkFile* file = sink_file(handle);
    // The sink keeps the failure's reason for the command's message.
    return file->sink->read_at(address, {static_cast<unsigned char*>(into), size}) == 0 ? 0 : -1;
}

herr_t write_bytes(H5FD_t* handle, H5FD_mem_t, hid_t, haddr_t address, size_t size, const void* from) {
    SinkFile* file = sink_file(handle);
    if (file->sink->write_at(address, {static_cast<const unsigned char*>(from), size}) != 0) return -1;
    if (address + size > file->end_of_file) file->end_of_file = address + size;
    return 0;
}

// The file ends where its allocation does, as HDF5's image of it would.
herr_t truncate_file(H5FD_t* handle, hid_t, hbool_t) {
    SinkFile* file = sink_file(handle);
    if (file->end_of_file == file->end_of_allocation) return 0;
    if (file->sink->truncate(file->end_of_allocation) != 0) return -1;
    file->end_of_file = file->end_of_allocation;
    return 0;
}

hid_t sink_driver() {
    static const H5FD_class_t driver = {
        .name = "ozone_sites_sink",
        .maxaddr = (static_cast<haddr_t>(1) << 62) - 1,
        .fc_degree = H5F_CLOSE_WEAK,
        .terminate = nullptr,
        .sb_size = nullptr,
        .sb_encode = nullptr,
        .sb_decode = nullptr,
        .fapl_size = sizeof(SinkInfo),
        .fapl_get = nullptr,
        .fapl_copy = nullptr,
        .fapl_free = nullptr,
        .dxpl_size = 0,
        .dxpl_copy = nullptr,
        .dxpl_free = nullptr,
        .open = open_file,
        .close = close_file,
        .cmp = nullptr,
        .query = query,
        .get_type_map = nullptr,
        .alloc = nullptr,
        .free = nullptr,
        .get_eoa = get_end_of_allocation,
        .set_eoa = set_end_of_allocation,
        .get_eof = get_end_of_file,
        .get_handle = nullptr,
        .read = read_bytes,
        .write = write_bytes,
        .flush = nullptr,
        .truncate = truncate_file,
        .lock = nullptr,
        .unlock = nullptr,
        .fl_map = H5FD_FLMAP_DICHOTOMY,
    };
    static const hid_t id = H5FDregister(&driver);
    return id;
}

}  // namespace

hid_t sink_file_access(FileSink& sink, std::uint64_t size) {
    const hid_t driver = sink_driver();
    if (driver < 0) return -1;
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    const SinkInfo info{&sink, size};
    if (access >= 0 && H5Pset_driver(access, driver, &info) < 0) {
        H5Pclose(access);
        return -1;
    }
    return access;
}

}  // namespace ozone
