// SPDX-License-Identifier: Apache-2.0
// The NetCDF module: the NetCDF C library defines the file in memory, and the data
// chunks, compressed on the worker threads, go in through HDF5's direct chunk write
// into HDF5's in-memory file, whose buffer is taken over at the end. The chunks carry
// the filters the variables declare, so every reader decodes them.
#include <netcdf.h>
#include <netcdf_mem.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <hdf5.h>
#include <limits>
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
    hid_t method_ = -1;
};

// A character-array variable and its length.
struct TextVariable {
    int id;
    std::size_t length;
};

// Defines everything through the NetCDF library in memory, and returns the file's
// bytes, which the caller frees. Data variables are (time, station), time the
// unlimited dimension, as every tool of the field reads them, and chunked one
// station at a time, so that reading a station stays one chunk per variable.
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
    auto float_attribute = [&](const char* name, float value) { check(nc_put_att_float(id, NC_GLOBAL, name, NC_FLOAT, 1, &value)); };
    auto flags = [&](int var, const char* meanings) {
        const std::array<signed char, 2> values = {0, 1};
        check(nc_put_att_schar(id, var, "flag_values", NC_BYTE, values.size(), values.data()));
        text_attribute(var, "flag_meanings", meanings);
    };
    const auto time_count = static_cast<std::size_t>(description.time_count);
    check(nc_create_mem(memory_name, NC_NETCDF4, 1 << 20, &id));

    int time_dim = -1;
    int station_dim = -1;
    check(nc_def_dim(id, "time", NC_UNLIMITED, &time_dim));
    check(nc_def_dim(id, "station", stations.size(), &station_dim));

    int time = -1;
    check(nc_def_var(id, "time", NC_INT, 1, &time_dim, &time));
    const std::size_t time_chunk = std::max<std::size_t>(time_count, 1);
    check(nc_def_var_chunking(id, time, NC_CHUNKED, &time_chunk));
    text_attribute(time, "standard_name", "time");
    text_attribute(time, "long_name", "time");
    text_attribute(time, "units", "days since 1950-01-01");
    text_attribute(time, "calendar", "standard");
    text_attribute(time, "axis", "T");

    // Texts over station are character arrays: every tool reads them, and a tool that
    // cannot take strings takes these as the stations' labels.
    auto text_variable = [&](const std::string& name, const std::vector<std::string>& texts) {
        std::size_t longest = 1;
        for (const std::string& text : texts) longest = std::max(longest, text.size());
        int length_dim = -1;
        check(nc_def_dim(id, (name + "_strlen").c_str(), longest, &length_dim));
        const std::array<int, 2> text_dims = {station_dim, length_dim};
        int var = -1;
        check(nc_def_var(id, name.c_str(), NC_CHAR, 2, text_dims.data(), &var));
        text_attribute(var, "_Encoding", "utf-8");
        return TextVariable{var, longest};
    };
    std::vector<std::string> names;
    for (const NetcdfStation& station : stations) names.push_back(station.name);
    const TextVariable station_name = text_variable("station_name", names);
    text_attribute(station_name.id, "long_name", "station name");
    text_attribute(station_name.id, "cf_role", "timeseries_id");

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
    flags(outside, "inside_grid outside_grid");

    std::vector<TextVariable> column_vars;
    std::string coordinates = "lat lon station_name";
    for (const StationColumn& column : description.columns) {
        TextVariable var{-1, 0};
        if (column.numeric) {
            check(nc_def_var(id, column.variable.c_str(), NC_DOUBLE, 1, &station_dim, &var.id));
            const double fill = std::numeric_limits<double>::quiet_NaN();
            check(nc_def_var_fill(id, var.id, NC_FILL, &fill));
        } else {
            var = text_variable(column.variable, column.texts);
            coordinates += " " + column.variable;
        }
        text_attribute(var.id, "long_name", column.header);
        column_vars.push_back(var);
    }

    const std::array<int, 2> dims = {time_dim, station_dim};
    const std::array<std::size_t, 2> chunk = {time_chunk, 1};
    auto data_variable = [&](const char* name, nc_type type, const char* long_name, const void* fill) {
        int var = -1;
        check(nc_def_var(id, name, type, 2, dims.data(), &var));
        check(nc_def_var_chunking(id, var, NC_CHUNKED, chunk.data()));
        check(nc_def_var_deflate(id, var, 1, 1, deflate_level));
        check(nc_def_var_fill(id, var, NC_FILL, fill));
        text_attribute(var, "long_name", long_name);
        text_attribute(var, "coordinates", coordinates);
        return var;
    };
    const int o3_inter = data_variable("o3_inter", NC_FLOAT, "total ozone at the site from bilinear interpolation", &fill_o3_inter);
    text_attribute(o3_inter, "standard_name", "atmosphere_mole_content_of_ozone");
    text_attribute(o3_inter, "units", "DU");
    text_attribute(o3_inter, "ancillary_variables", "o3_inter_method");
    const int o3_grid = data_variable("o3_grid", NC_SHORT, "total ozone at the grid point nearest the site", &fill_o3_grid);
    text_attribute(o3_grid, "standard_name", "atmosphere_mole_content_of_ozone");
    text_attribute(o3_grid, "units", "DU");
    const int source = data_variable("source", NC_BYTE, "source of the day's values", &fill_byte);
    flags(source, "model satellite");
    const int method = data_variable("o3_inter_method", NC_BYTE, "how o3_inter was made", &fill_byte);
    flags(method, "bilinear nearest_grid_point");

    auto [lat_min, lat_max] = std::minmax_element(stations.begin(), stations.end(), [](const auto& a, const auto& b) { return a.lat < b.lat; });
    auto [lon_min, lon_max] = std::minmax_element(stations.begin(), stations.end(), [](const auto& a, const auto& b) { return a.lon < b.lon; });
    text_attribute(NC_GLOBAL, "Conventions", "CF-1.8, ACDD-1.3");
    text_attribute(NC_GLOBAL, "featureType", "timeSeries");
    text_attribute(NC_GLOBAL, "title",
                   "Daily total ozone at " + std::to_string(stations.size()) + (stations.size() == 1 ? " site" : " sites") +
                       ", merged from a model and two satellite data sets");
    text_attribute(NC_GLOBAL, "history", description.history);
    text_attribute(NC_GLOBAL, "source", description.source);
    text_attribute(NC_GLOBAL, "date_created", description.date_created);
    text_attribute(NC_GLOBAL, "program", description.program);
    float_attribute("geospatial_lat_min", lat_min->lat);
    float_attribute("geospatial_lat_max", lat_max->lat);
    text_attribute(NC_GLOBAL, "geospatial_lat_units", "degrees_north");
    float_attribute("geospatial_lon_min", lon_min->lon);
    float_attribute("geospatial_lon_max", lon_max->lon);
    text_attribute(NC_GLOBAL, "geospatial_lon_units", "degrees_east");
    text_attribute(NC_GLOBAL, "time_coverage_start", description.time_coverage_start);
    text_attribute(NC_GLOBAL, "time_coverage_end", description.time_coverage_end);
    check(nc_enddef(id));

    auto put_texts = [&](const TextVariable& var, const std::vector<std::string>& texts) {
        std::string padded(texts.size() * var.length, '\0');
        for (std::size_t i = 0; i < texts.size(); ++i) padded.replace(i * var.length, texts[i].size(), texts[i]);
        check(nc_put_var_text(id, var.id, padded.data()));
    };
    std::vector<int> days(time_count);
    for (std::size_t i = 0; i < days.size(); ++i) days[i] = static_cast<int>(i);
    const std::size_t start = 0;
    check(nc_put_vara_int(id, time, &start, &time_count, days.data()));
    std::vector<float> lats;
    std::vector<float> lons;
    std::vector<signed char> outside_flags;
    for (const NetcdfStation& station : stations) {
        lats.push_back(station.lat);
        lons.push_back(station.lon);
        outside_flags.push_back(station.outside_grid ? 1 : 0);
    }
    put_texts(station_name, names);
    check(nc_put_var_float(id, lat, lats.data()));
    check(nc_put_var_float(id, lon, lons.data()));
    check(nc_put_var_schar(id, outside, outside_flags.data()));
    for (std::size_t c = 0; c < description.columns.size(); ++c) {
        const StationColumn& column = description.columns[c];
        if (column.numeric) {
            check(nc_put_var_double(id, column_vars[c].id, column.numbers.data()));
        } else {
            put_texts(column_vars[c], column.texts);
        }
    }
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
    // The data variables' time extent is the axis' length: their chunks go in
    // directly, never through the library that would extend them.
    const std::array<hsize_t, 2> extent = {static_cast<hsize_t>(description.time_count), stations.size()};
    for (auto [name, dataset] : {std::pair{"o3_inter", &o3_inter_}, std::pair{"o3_grid", &o3_grid_}, std::pair{"source", &source_},
                                 std::pair{"o3_inter_method", &method_}}) {
        *dataset = H5Dopen2(file_, name, H5P_DEFAULT);
        if (*dataset < 0 || H5Dset_extent(*dataset, extent.data()) < 0) {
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
    for (hid_t* dataset : {&o3_inter_, &o3_grid_, &source_, &method_}) {
        if (*dataset >= 0) H5Dclose(*dataset);
        *dataset = -1;
    }
    if (file_ >= 0) H5Fclose(file_);
    file_ = -1;
}

void Hdf5File::put_station(std::size_t station, const StationChunks& chunks) {
    const std::array<hsize_t, 2> offset = {0, station};
    for (auto [dataset, bytes] : {std::pair{o3_inter_, &chunks.o3_inter}, std::pair{o3_grid_, &chunks.o3_grid}, std::pair{source_, &chunks.source},
                                  std::pair{method_, &chunks.method}}) {
        // Filter mask 0: every filter of the variable (shuffle, deflate) was applied.
        if (H5Dwrite_chunk(dataset, H5P_DEFAULT, 0, offset.data(), bytes->size(), bytes->data()) < 0) {
            throw std::runtime_error("the data cannot be written");
        }
    }
}

std::span<const unsigned char> Hdf5File::finish() {
    herr_t status = 0;
    for (hid_t* dataset : {&o3_inter_, &o3_grid_, &source_, &method_}) {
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
        // Chunks hold the values in this machine's order, as the variables' native
        // types declare; the planes stored as they are hold the low bytes: o3_inter's
        // two low mantissa bytes, o3_grid's low byte.
        static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
        constexpr bool little = std::endian::native == std::endian::little;
        compress_values(values.o3_inter, little ? 0b0011u : 0b1100u, shuffled, chunks.o3_inter);
        compress_values(values.o3_grid, little ? 0b01u : 0b10u, shuffled, chunks.o3_grid);
        compress_values(values.source, 0u, shuffled, chunks.source);
        compress_values(values.method, 0u, shuffled, chunks.method);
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
