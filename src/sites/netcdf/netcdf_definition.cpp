// SPDX-License-Identifier: Apache-2.0
// The file's dimensions, variables and attributes, and its coordinates, defined
// through the NetCDF library in memory from the table of data variables.
#include "sites/netcdf/netcdf_definition.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <hdf5.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "grid/grid.h"
#include "series/calendar.h"
#include "sites/netcdf/hdf5_superblock.h"
#include "sites/netcdf/netcdf_chunk_codec.h"

namespace ozone {
namespace {

// Maps each value type to the NetCDF external type its variable is defined with; a value outside
// the three listed gives NC_NAT.
nc_type nc_type_of(ValueType type) {
    switch (type) {
        case ValueType::float32: return NC_FLOAT;
        case ValueType::int16: return NC_SHORT;
        case ValueType::int8: return NC_BYTE;
    }
    return NC_NAT;
}

// Returns the address of the fill constant whose width matches the type, since nc_def_var_fill
// copies a fill value the size of the variable's type from it.
const void* fill_of(ValueType type) {
    switch (type) {
        case ValueType::float32: return &fill_o3_inter;
        case ValueType::int16: return &fill_o3_grid;
        case ValueType::int8: return &fill_byte;
    }
    return nullptr;
}

// The longest text a character array holds; longer ones make a string variable.
constexpr std::size_t longest_text_in_array = 256;

// A text variable: a character array of `length` bytes a text, or strings (length 0).
struct TextVariable {
    // The library's variable id, written to by nc_def_var.
    int id;
    // The byte width of one station's row; 0 marks a string variable, and put_texts chooses its
    // way of writing by this alone.
    std::size_t length;
};

// The bytes of the diskless file the library holds open under the memory name;
// none where it holds no such file.
NC_memio file_image() {
    // An image with null memory and size zero means no file was found; define_file throws on it.
    NC_memio image{};
    // The NetCDF library keeps its file open as an HDF5 file, so the open HDF5 files are listed
    // and the one with the memory name is picked.
    const ssize_t count = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE);
    if (count <= 0) return image;
    std::vector<hid_t> files(static_cast<std::size_t>(count));
    // Fewer ids than counted may come back, so the loop runs to `found`, not to `count`.
    const ssize_t found = H5Fget_obj_ids(H5F_OBJ_ALL, H5F_OBJ_FILE, files.size(), files.data());
    for (ssize_t f = 0; f < found; ++f) {
        const hid_t file = files[static_cast<std::size_t>(f)];
        // 64 bytes hold the memory name and its terminator; a file whose name cannot be read or
        // differs is skipped.
        std::array<char, 64> name{};
        if (H5Fget_name(file, name.data(), name.size()) < 0 || std::string_view(name.data()) != memory_file_name) continue;
        // Called with no buffer, this returns the image's size in bytes.
        const ssize_t size = H5Fget_file_image(file, nullptr, 0);
        if (size <= 0) return image;
        // malloc, not new, because the caller releases the bytes with std::free.
        image.memory = std::malloc(static_cast<std::size_t>(size));
        if (image.memory == nullptr) throw std::bad_alloc();
        // A copy of another size than the one reported frees the buffer and gives the empty image,
        // which makes the caller throw.
        if (H5Fget_file_image(file, image.memory, static_cast<std::size_t>(size)) != size) {
            std::free(image.memory);
            return NC_memio{};
        }
        image.size = static_cast<std::size_t>(size);
        return image;
    }
    return image;
}

}  // namespace

NC_memio define_file(std::span<const NetcdfStation> stations, const NetcdfDescription& description) {
    // Stays -1 until nc_create succeeds, so check closes only a file that is open.
    int id = -1;
    // Closes the open file before throwing, so a failure at any step leaves nothing open in the
    // library; the message is the library's own reason.
    auto check = [&](int status) {
        if (status == NC_NOERR) return;
        if (id >= 0) nc_close(id);
        throw std::runtime_error(nc_strerror(status));
    };
    auto text_attribute = [&](int var, const char* name, const std::string& value) {
        // The length is the string's size without its terminator.
        check(nc_put_att_text(id, var, name, value.size(), value.c_str()));
    };
    auto double_attribute = [&](const char* name, double value) { check(nc_put_att_double(id, NC_GLOBAL, name, NC_DOUBLE, 1, &value)); };
    // Marks a byte variable as a flag with values 0 and 1; `meanings` names them in that order,
    // separated by a space.
    auto flags = [&](int var, const char* meanings) {
        const std::array<signed char, 2> values = {0, 1};
        check(nc_put_att_schar(id, var, "flag_values", NC_BYTE, values.size(), values.data()));
        text_attribute(var, "flag_meanings", meanings);
    };
    const auto time_count = static_cast<std::size_t>(description.time_count);
    // Diskless, as a file on disk is made: nc_create_mem's image tracks no creation
    // order, and the library would then refuse to open the file for writing later.
    check(nc_create(memory_file_name, NC_NETCDF4 | NC_DISKLESS, &id));

    int time_dim = -1;
    int station_dim = -1;
    // Time is unlimited, so its length comes from the write of the time values after nc_enddef.
    check(nc_def_dim(id, "time", NC_UNLIMITED, &time_dim));
    check(nc_def_dim(id, "station", stations.size(), &station_dim));

    int time = -1;
    check(nc_def_var(id, "time", NC_INT, 1, &time_dim, &time));
    // A zero chunk length is not allowed, so a time_count of 0 still gives chunks of 1.
    const std::size_t time_chunk = std::max<std::size_t>(time_count, 1);
    check(nc_def_var_chunking(id, time, NC_CHUNKED, &time_chunk));
    text_attribute(time, "standard_name", "time");
    text_attribute(time, "long_name", "time");
    text_attribute(time, "units", std::string("days since ") + epoch_iso_date);
    text_attribute(time, "calendar", "standard");
    text_attribute(time, "axis", "T");

    // Texts over station, in UTF-8. Short texts of ASCII alone are a character array,
    // which every tool reads and CDO takes as the stations' labels. Texts with any
    // other letter are a string variable, decoded value by value: netCDF4-python 1.6
    // (Debian 12) decodes a character array whole and cuts it into rows of as many
    // characters as a row has bytes, which shifts every later name after a letter of
    // two bytes. So are long texts: an array would pad every station's text to the
    // longest one, and a 4 MB comment in a list of 1000 stations would take 4 GB.
    // Either way every reader gives the same texts.
    auto text_variable = [&](const std::string& name, const std::vector<std::string>& texts) {
        // True when every text is at most 256 bytes and every byte is below 0x80; an empty list of
        // texts is also short ASCII.
        const bool short_ascii = std::all_of(texts.begin(), texts.end(), [](const std::string& text) {
            return text.size() <= longest_text_in_array &&
                   std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        });
        TextVariable var{-1, 0};
        if (!short_ascii) {
            // The length stays 0, which tells put_texts to write the texts as strings.
            check(nc_def_var(id, name.c_str(), NC_STRING, 1, &station_dim, &var.id));
            return var;
        }
        // The row width is the longest text, and at least 1, because nc_def_dim takes a length of
        // 0 as NC_UNLIMITED and 0 would also mark a string variable. Example: "Oslo" and "Lerwick"
        // give a dimension station_name_strlen of 7.
        for (const std::string& text : texts) var.length = std::max(var.length, text.size());
        var.length = std::max<std::size_t>(var.length, 1);
        int length_dim = -1;
        check(nc_def_dim(id, (name + "_strlen").c_str(), var.length, &length_dim));
        const std::array<int, 2> text_dims = {station_dim, length_dim};
        check(nc_def_var(id, name.c_str(), NC_CHAR, 2, text_dims.data(), &var.id));
        text_attribute(var.id, "_Encoding", "utf-8");
        return var;
    };
    std::vector<std::string> names;
    // The names are kept, to be written with put_texts once the definitions end.
    for (const NetcdfStation& station : stations) names.push_back(station.name);
    const TextVariable station_name = text_variable("station_name", names);
    text_attribute(station_name.id, "long_name", "station name");
    text_attribute(station_name.id, "cf_role", "timeseries_id");

    // Coordinates as the list gives them, in double precision: 60.14 reads back as
    // 60.14, and a join on the list's coordinates finds its stations.
    auto station_double = [&](const char* name, const char* standard_name, const char* long_name, const char* units) {
        // The standard_name attribute is written only when one is given; the grid variables pass
        // nullptr.
        int var = -1;
        check(nc_def_var(id, name, NC_DOUBLE, 1, &station_dim, &var));
        if (standard_name != nullptr) text_attribute(var, "standard_name", standard_name);
        text_attribute(var, "long_name", long_name);
        text_attribute(var, "units", units);
        return var;
    };
    const int lat = station_double("lat", "latitude", "station latitude", "degrees_north");
    const int lon = station_double("lon", "longitude", "station longitude", "degrees_east");
    const int grid_lat = station_double("grid_lat", nullptr, "latitude of the grid point nearest the station, of o3_grid", "degrees_north");
    const int grid_lon = station_double("grid_lon", nullptr, "longitude of the grid point nearest the station, of o3_grid", "degrees_east");
    const int grid_distance =
        station_double("grid_distance", nullptr, "great-circle distance from the station to its nearest grid point (sphere of 6371 km)", "km");

    int outside = -1;
    // One byte a station, 1 where the station lies outside the grid and 0 inside, as the flags
    // below declare.
    check(nc_def_var(id, "outside_grid", NC_BYTE, 1, &station_dim, &outside));
    text_attribute(outside, "long_name",
                   std::string("station outside the grid (") + grid_domain_text + "), its values taken from the grid's nearest edge");
    flags(outside, "inside_grid outside_grid");

    std::vector<TextVariable> column_vars;
    // Every text column is added as an auxiliary coordinate; numeric ones are not. Example: a text
    // column "country" makes "lat lon station_name country".
    std::string coordinates = "lat lon station_name";
    for (const StationColumn& column : description.columns) {
        // A numeric column keeps length 0, but put_texts is never called for it.
        TextVariable var{-1, 0};
        if (column.numeric) {
            check(nc_def_var(id, column.variable.c_str(), NC_DOUBLE, 1, &station_dim, &var.id));
            // NaN as the fill value matches the NaN that marks an empty value in `numbers`.
            const double fill = std::numeric_limits<double>::quiet_NaN();
            check(nc_def_var_fill(id, var.id, NC_FILL, &fill));
        } else {
            var = text_variable(column.variable, column.texts);
            coordinates += " " + column.variable;
        }
        text_attribute(var.id, "long_name", column.header);
        if (!column.standard_name.empty()) text_attribute(var.id, "standard_name", column.standard_name);
        if (!column.units.empty()) text_attribute(var.id, "units", column.units);
        column_vars.push_back(var);
    }

    const std::array<int, 2> dims = {time_dim, station_dim};
    // Days by stations, the shape compress_group_chunks is given to cut its chunks.
    const std::array<std::size_t, 2> chunk = {description.chunks.days, description.chunks.stations};
    for (const FileVariable& variable : file_variables(description.ground_kinds)) {
        int var = -1;
        check(nc_def_var(id, variable.name.c_str(), nc_type_of(variable.form.type), 2, dims.data(), &var));
        // Shuffle on (the second argument) and deflate at deflate_level: the chunks written later
        // go in already filtered with filter mask 0, so these filters must match how they were
        // compressed.
        check(nc_def_var_chunking(id, var, NC_CHUNKED, chunk.data()));
        check(nc_def_var_deflate(id, var, 1, 1, deflate_level));
        check(nc_def_var_fill(id, var, NC_FILL, fill_of(variable.form.type)));
        text_attribute(var, "long_name", variable.long_name);
        text_attribute(var, "coordinates", coordinates);
        if (variable.form.standard_name != nullptr) text_attribute(var, "standard_name", variable.form.standard_name);
        if (variable.form.units != nullptr) text_attribute(var, "units", variable.form.units);
        if (!variable.ancillary_variables.empty()) text_attribute(var, "ancillary_variables", variable.ancillary_variables);
        if (variable.form.flag_meanings != nullptr) flags(var, variable.form.flag_meanings);
        if (!variable.instrument.empty()) text_attribute(var, "instrument", variable.instrument);
    }

    // The first smallest and last largest coordinate, giving the ACDD bounds below.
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
    double_attribute("geospatial_lat_min", lat_min->lat);
    double_attribute("geospatial_lat_max", lat_max->lat);
    text_attribute(NC_GLOBAL, "geospatial_lat_units", "degrees_north");
    double_attribute("geospatial_lon_min", lon_min->lon);
    double_attribute("geospatial_lon_max", lon_max->lon);
    text_attribute(NC_GLOBAL, "geospatial_lon_units", "degrees_east");
    text_attribute(NC_GLOBAL, "time_coverage_start", description.time_coverage_start);
    text_attribute(NC_GLOBAL, "time_coverage_end", description.time_coverage_end);
    // Leaves define mode; the data writes below are only allowed once it is left.
    check(nc_enddef(id));

    // A string variable gets an array of pointers into `texts`; a character array gets one buffer
    // of rows `length` bytes wide, each text at the start of its row and the rest zero.
    auto put_texts = [&](const TextVariable& var, const std::vector<std::string>& texts) {
        if (var.length == 0) {
            std::vector<const char*> values;
            values.reserve(texts.size());
            for (const std::string& text : texts) values.push_back(text.c_str());
            check(nc_put_var_string(id, var.id, values.data()));
            return;
        }
        std::string padded(texts.size() * var.length, '\0');
        // Replacing as many bytes as the text is long leaves the buffer's size unchanged. Example:
        // with length 7, "Oslo" fills bytes 0 to 3, bytes 4 to 6 stay zero, and "Lerwick" fills
        // bytes 7 to 13.
        for (std::size_t i = 0; i < texts.size(); ++i) padded.replace(i * var.length, texts[i].size(), texts[i]);
        check(nc_put_var_text(id, var.id, padded.data()));
    };
    std::vector<int> days(time_count);
    // Day numbers count from 0 at the units' epoch, so index i becomes first_index - 1 + i.
    // Example: first_index 1 and time_count 3 give 0, 1, 2.
    for (std::size_t i = 0; i < days.size(); ++i) days[i] = description.first_index - 1 + static_cast<int>(i);
    const std::size_t start = 0;
    // Writing `time_count` values from 0 sets the unlimited dimension's length, which nc_put_var
    // could not do because it has no count.
    check(nc_put_vara_int(id, time, &start, &time_count, days.data()));
    // The member pointer picks which coordinate of each station is gathered into one array of
    // doubles.
    auto put_station_doubles = [&](int var, double NetcdfStation::*member) {
        std::vector<double> values;
        values.reserve(stations.size());
        for (const NetcdfStation& station : stations) values.push_back(station.*member);
        check(nc_put_var_double(id, var, values.data()));
    };
    std::vector<signed char> outside_flags;
    for (const NetcdfStation& station : stations) outside_flags.push_back(station.outside_grid ? 1 : 0);
    put_texts(station_name, names);
    put_station_doubles(lat, &NetcdfStation::lat);
    put_station_doubles(lon, &NetcdfStation::lon);
    put_station_doubles(grid_lat, &NetcdfStation::grid_lat);
    put_station_doubles(grid_lon, &NetcdfStation::grid_lon);
    put_station_doubles(grid_distance, &NetcdfStation::grid_distance);
    check(nc_put_var_schar(id, outside, outside_flags.data()));
    // column_vars was filled in the order of description.columns, so the same index finds each
    // column's variable.
    for (std::size_t c = 0; c < description.columns.size(); ++c) {
        const StationColumn& column = description.columns[c];
        if (column.numeric) {
            check(nc_put_var_double(id, column_vars[c].id, column.numbers.data()));
        } else {
            put_texts(column_vars[c], column.texts);
        }
    }
    // Flushes the library's buffers so the HDF5 image taken next holds every definition and value.
    check(nc_sync(id));
    // The image must be copied before nc_close, while the library still holds the diskless file
    // under its name.
    NC_memio bytes = file_image();
    const int closing = id;
    id = -1;
    const int closed = nc_close(closing);
    // free(nullptr) does nothing, so both failures release whatever was copied before throwing.
    if (closed != NC_NOERR || bytes.memory == nullptr) {
        std::free(bytes.memory);
        throw std::runtime_error(closed != NC_NOERR ? nc_strerror(closed) : "the library gives no image of the file");
    }
    // Repairs the superblock checksum in the copied bytes, in place, before they are returned to
    // the caller.
    repair_superblock_checksum({static_cast<unsigned char*>(bytes.memory), bytes.size});
    return bytes;
}

}  // namespace ozone
