// The NetCDF module: the NetCDF C library defines the file in memory, and the data
// chunks, compressed on the worker threads, go in through HDF5's direct chunk write
// into HDF5's in-memory file, whose buffer is taken over at the end. The chunks carry
// the filters the variables declare, so every reader decodes them.
#include <netcdf.h>
#include <netcdf_mem.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <hdf5.h>
#include <stdexcept>

#include "sites/write/netcdf_interface.h"

namespace ozone {
namespace {

constexpr int deflate_level = 1;

// HDF5's shuffle filter: the first bytes of all elements, then the second bytes, ...
void shuffle_bytes(const unsigned char* data, std::size_t element_size, std::size_t count, std::vector<unsigned char>& out) {
    out.resize(element_size * count);
    for (std::size_t byte = 0; byte < element_size; ++byte) {
        unsigned char* plane = out.data() + byte * count;
        for (std::size_t i = 0; i < count; ++i) plane[i] = data[i * element_size + byte];
    }
}

// A zlib stream, as HDF5's deflate filter reads it, of the shuffled planes in order.
// Planes in `stored_planes` (bit p for plane p) go in as stored blocks: the low bytes
// of the values are close to random, and compressing them gains little at a high
// cost. The other planes (high bytes, fill runs) take run-length matching only,
// which finds what they hold at a fraction of the time of longer searches.
void deflate_planes(const std::vector<unsigned char>& in, std::size_t plane_count, unsigned stored_planes, std::vector<unsigned char>& out) {
    z_stream stream{};
    if (deflateInit2(&stream, deflate_level, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw std::bad_alloc();
    out.resize(in.size() + in.size() / 8 + 1024);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const std::size_t plane_size = in.size() / plane_count;
    int status = Z_OK;
    for (std::size_t plane = 0; plane < plane_count && status == Z_OK; ++plane) {
        const bool stored = (stored_planes >> plane) & 1u;
        status = deflateParams(&stream, stored ? 0 : deflate_level, stored ? Z_DEFAULT_STRATEGY : Z_RLE);
        if (status != Z_OK) break;
        stream.next_in = const_cast<unsigned char*>(in.data() + plane * plane_size);
        stream.avail_in = static_cast<uInt>(plane + 1 == plane_count ? in.size() - plane * plane_size : plane_size);
        status = deflate(&stream, plane + 1 == plane_count ? Z_FINISH : Z_NO_FLUSH);
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::bad_alloc();
}

template <typename Value>
void compress_values(const std::vector<Value>& values, unsigned stored_planes, std::vector<unsigned char>& shuffled,
                     std::vector<unsigned char>& out) {
    shuffle_bytes(reinterpret_cast<const unsigned char*>(values.data()), sizeof(Value), values.size(), shuffled);
    deflate_planes(shuffled, sizeof(Value), stored_planes, out);
}

// The name the file has inside the libraries; it is never opened on disk.
constexpr const char* memory_name = "ozone_sites.nc";
// HDF5's in-memory file grows by this much at a time.
constexpr std::size_t growth = 16 << 20;

// HDF5's allocation callbacks for in-memory files, so that the buffer of the closed
// file is kept rather than freed: the file's bytes are taken without a copy.
struct KeptImage {
    void* buffer = nullptr;

    static void* allocate(size_t size, H5FD_file_image_op_t, void*) { return std::malloc(size); }
    static void* copy(void* to, const void* from, size_t size, H5FD_file_image_op_t, void*) { return std::memcpy(to, from, size); }
    static void* resize(void* buffer, size_t size, H5FD_file_image_op_t, void*) { return std::realloc(buffer, size); }
    static herr_t release(void* buffer, H5FD_file_image_op_t op, void* self) {
        if (op == H5FD_FILE_IMAGE_OP_FILE_CLOSE) {
            static_cast<KeptImage*>(self)->buffer = buffer;
        } else {
            std::free(buffer);
        }
        return 0;
    }
    static void* share(void* self) { return self; }
    static herr_t unshare(void*) { return 0; }
};

class Hdf5File final : public NetcdfFile {
public:
    Hdf5File(std::span<const NetcdfStation> stations, const NetcdfDescription& description);
    ~Hdf5File() override;
    void put_station(std::size_t station, const StationChunks& chunks) override;
    std::span<const unsigned char> finish() override;

private:
    void close() noexcept;

    KeptImage image_;
    hid_t file_ = -1;
    hid_t o3_inter_ = -1;
    hid_t o3_grid_ = -1;
    hid_t source_ = -1;
};

// Defines everything through the NetCDF library in memory, and returns the file's
// bytes, which the caller frees.
NC_memio define_file(std::span<const NetcdfStation> stations, const NetcdfDescription& description) {
    int id = -1;
    auto check = [&](int status) {
        if (status == NC_NOERR) return;
        if (id >= 0) nc_close(id);
        throw std::runtime_error(nc_strerror(status));
    };
    auto text_attribute = [&](int var, const char* name, const std::string& value) {
        check(nc_put_att_text(id, var, name, value.size(), value.c_str()));
    };
    const auto time_count = static_cast<std::size_t>(description.time_count);
    check(nc_create_mem(memory_name, NC_NETCDF4, 1 << 20, &id));

    int station_dim = -1;
    int time_dim = -1;
    check(nc_def_dim(id, "station", stations.size(), &station_dim));
    check(nc_def_dim(id, "time", time_count, &time_dim));

    int time = -1;
    check(nc_def_var(id, "time", NC_INT, 1, &time_dim, &time));
    text_attribute(time, "standard_name", "time");
    text_attribute(time, "long_name", "time");
    text_attribute(time, "units", "days since 1950-01-01");
    text_attribute(time, "calendar", "standard");
    text_attribute(time, "axis", "T");

    int station_name = -1;
    check(nc_def_var(id, "station_name", NC_STRING, 1, &station_dim, &station_name));
    text_attribute(station_name, "long_name", "station name");
    text_attribute(station_name, "cf_role", "timeseries_id");

    int lat = -1;
    int lon = -1;
    check(nc_def_var(id, "lat", NC_FLOAT, 1, &station_dim, &lat));
    text_attribute(lat, "standard_name", "latitude");
    text_attribute(lat, "long_name", "station latitude");
    text_attribute(lat, "units", "degrees_north");
    check(nc_def_var(id, "lon", NC_FLOAT, 1, &station_dim, &lon));
    text_attribute(lon, "standard_name", "longitude");
    text_attribute(lon, "long_name", "station longitude");
    text_attribute(lon, "units", "degrees_east");

    int outside = -1;
    check(nc_def_var(id, "outside_grid", NC_BYTE, 1, &station_dim, &outside));
    text_attribute(outside, "long_name", "station outside the grid (31N-80N, 25W-35E), its values taken from the grid's nearest edge");
    const std::array<signed char, 2> outside_flags = {0, 1};
    check(nc_put_att_schar(id, outside, "flag_values", NC_BYTE, outside_flags.size(), outside_flags.data()));
    text_attribute(outside, "flag_meanings", "inside_grid outside_grid");

    const std::array<int, 2> dims = {station_dim, time_dim};
    const std::array<std::size_t, 2> chunk = {1, time_count};
    auto data_variable = [&](const char* name, nc_type type, const char* long_name, const void* fill) {
        int var = -1;
        check(nc_def_var(id, name, type, 2, dims.data(), &var));
        check(nc_def_var_chunking(id, var, NC_CHUNKED, chunk.data()));
        check(nc_def_var_deflate(id, var, 1, 1, deflate_level));
        check(nc_def_var_fill(id, var, NC_FILL, fill));
        text_attribute(var, "long_name", long_name);
        text_attribute(var, "coordinates", "time lat lon station_name");
        return var;
    };
    const int o3_inter = data_variable("o3_inter", NC_FLOAT, "total ozone at the site from bilinear interpolation", &fill_o3_inter);
    text_attribute(o3_inter, "units", "DU");
    const int o3_grid = data_variable("o3_grid", NC_SHORT, "total ozone at the grid point nearest the site", &fill_o3_grid);
    text_attribute(o3_grid, "units", "DU");
    const int source = data_variable("source", NC_BYTE, "source of the day's values", &fill_source);
    const std::array<signed char, 2> flag_values = {0, 1};
    check(nc_put_att_schar(id, source, "flag_values", NC_BYTE, flag_values.size(), flag_values.data()));
    text_attribute(source, "flag_meanings", "model satellite");

    text_attribute(NC_GLOBAL, "Conventions", "CF-1.8");
    text_attribute(NC_GLOBAL, "featureType", "timeSeries");
    text_attribute(NC_GLOBAL, "title",
                   "Daily total ozone at " + std::to_string(stations.size()) + (stations.size() == 1 ? " site" : " sites") +
                       ", merged from a model and two satellite data sets");
    text_attribute(NC_GLOBAL, "history", description.history);
    text_attribute(NC_GLOBAL, "source", description.source);
    check(nc_enddef(id));

    std::vector<int> days(time_count);
    for (std::size_t i = 0; i < days.size(); ++i) days[i] = static_cast<int>(i);
    check(nc_put_var_int(id, time, days.data()));
    std::vector<const char*> names;
    std::vector<float> lats;
    std::vector<float> lons;
    for (const NetcdfStation& station : stations) {
        names.push_back(station.name.c_str());
        lats.push_back(station.lat);
        lons.push_back(station.lon);
    }
    check(nc_put_var_string(id, station_name, names.data()));
    check(nc_put_var_float(id, lat, lats.data()));
    check(nc_put_var_float(id, lon, lons.data()));
    std::vector<signed char> outside_flags_of_stations;
    for (const NetcdfStation& station : stations) outside_flags_of_stations.push_back(station.outside_grid ? 1 : 0);
    check(nc_put_var_schar(id, outside, outside_flags_of_stations.data()));
    NC_memio bytes{};
    const int closing = id;
    id = -1;
    check(nc_close_memio(closing, &bytes));
    return bytes;
}

Hdf5File::Hdf5File(std::span<const NetcdfStation> stations, const NetcdfDescription& description) {
    const NC_memio defined = define_file(stations, description);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    H5FD_file_image_callbacks_t callbacks = {&KeptImage::allocate, &KeptImage::copy, &KeptImage::resize, &KeptImage::release, &KeptImage::share,
                                             &KeptImage::unshare,  &image_};
    const bool ready = access >= 0 && H5Pset_fapl_core(access, growth, false) >= 0 && H5Pset_file_image_callbacks(access, &callbacks) >= 0 &&
                       H5Pset_file_image(access, defined.memory, defined.size) >= 0;
    std::free(defined.memory);
    if (ready) file_ = H5Fopen(memory_name, H5F_ACC_RDWR, access);
    if (access >= 0) H5Pclose(access);
    if (file_ < 0) throw std::runtime_error("the library cannot build it in memory");
    for (auto [name, dataset] : {std::pair{"o3_inter", &o3_inter_}, std::pair{"o3_grid", &o3_grid_}, std::pair{"source", &source_}}) {
        *dataset = H5Dopen2(file_, name, H5P_DEFAULT);
        if (*dataset < 0) {
            close();
            throw std::runtime_error(std::string("cannot open its variable ") + name);
        }
    }
}

Hdf5File::~Hdf5File() {
    close();
    std::free(image_.buffer);
}

void Hdf5File::close() noexcept {
    for (hid_t* dataset : {&o3_inter_, &o3_grid_, &source_}) {
        if (*dataset >= 0) H5Dclose(*dataset);
        *dataset = -1;
    }
    if (file_ >= 0) H5Fclose(file_);
    file_ = -1;
}

void Hdf5File::put_station(std::size_t station, const StationChunks& chunks) {
    const std::array<hsize_t, 2> offset = {station, 0};
    for (auto [dataset, bytes] : {std::pair{o3_inter_, &chunks.o3_inter}, std::pair{o3_grid_, &chunks.o3_grid}, std::pair{source_, &chunks.source}}) {
        // Filter mask 0: every filter of the variable (shuffle, deflate) was applied.
        if (H5Dwrite_chunk(dataset, H5P_DEFAULT, 0, offset.data(), bytes->size(), bytes->data()) < 0) {
            throw std::runtime_error("the data cannot be written");
        }
    }
}

std::span<const unsigned char> Hdf5File::finish() {
    herr_t status = 0;
    for (hid_t* dataset : {&o3_inter_, &o3_grid_, &source_}) {
        status |= H5Dclose(*dataset);
        *dataset = -1;
    }
    status |= H5Fflush(file_, H5F_SCOPE_GLOBAL);
    // The file's true length: the buffer grows in steps and is longer.
    const ssize_t size = H5Fget_file_image(file_, nullptr, 0);
    status |= H5Fclose(file_);
    file_ = -1;
    if (status < 0 || size < 0 || image_.buffer == nullptr) throw std::runtime_error("the file cannot be completed");
    return {static_cast<const unsigned char*>(image_.buffer), static_cast<std::size_t>(size)};
}

class Hdf5Module final : public NetcdfModule {
public:
    void compress_station(const DatedValues& values, StationChunks& chunks) const override {
        thread_local std::vector<unsigned char> shuffled;
        // Little-endian planes: o3_inter's two low mantissa bytes, o3_grid's low byte.
        compress_values(values.o3_inter, 0b0011u, shuffled, chunks.o3_inter);
        compress_values(values.o3_grid, 0b01u, shuffled, chunks.o3_grid);
        compress_values(values.source, 0u, shuffled, chunks.source);
    }

    std::unique_ptr<NetcdfFile> create(std::span<const NetcdfStation> stations, const NetcdfDescription& description) const override {
        return std::make_unique<Hdf5File>(stations, description);
    }
};

}  // namespace
}  // namespace ozone

extern "C" const ozone::NetcdfModule* ozone_sites_netcdf_module() {
    static const ozone::Hdf5Module module;
    return &module;
}
