// SPDX-License-Identifier: Apache-2.0
// The NetCDF output as the command sees it. The NetCDF module implements it and is
// loaded only when --netcdf is given, so that no other run pays for loading the
// NetCDF library and all it links.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sites/write/chunk_shape.h"
#include "sites/write/dated_columns.h"
#include "sites/write/output_schema.h"

namespace ozone {

struct NetcdfStation {
    std::string name;
    double lat;  // as typed in the list
    double lon;
    bool outside_grid;  // its values come from the grid's nearest edge
    double grid_lat;    // the grid point o3_grid is taken from
    double grid_lon;
    double grid_distance;  // from the station to that point, km
};

// A column of the site list carried into the file as a variable over station.
struct StationColumn {
    std::string variable;         // a valid NetCDF name, clear of the file's other variables
    std::string header;           // as the list spells it, the variable's long_name
    std::string units;            // from the header, empty when it gives none
    std::string standard_name;    // the CF name, empty when there is none
    bool numeric;                 // every value reads as a number: doubles, else strings
    std::vector<double> numbers;  // with NaN where a value is empty
    std::vector<std::string> texts;
};

struct NetcdfDescription {
    std::int32_t time_count;          // days from 1950-01-01 on
    std::string history;              // the time of the run and what it did
    std::string source;               // the grid files read
    std::string date_created;         // ISO time of the run
    std::string program;              // the program and its version
    std::string time_coverage_start;  // ISO dates of the time axis' ends
    std::string time_coverage_end;
    std::vector<StationColumn> columns;
    ChunkShape chunks;  // of the data variables, from the number of stations
};

// A group of stations' data chunks, for each of `data_variables` one chunk per time
// chunk, already filtered as the file declares: byte shuffle, then deflate. Made by
// any thread, so that compression runs in parallel.
using GroupChunks = std::array<std::vector<std::vector<unsigned char>>, data_variables.size()>;

// A file being built in memory: the coordinates are in at creation, each station's
// chunks follow, and the finished file is handed over as bytes, which the command
// writes itself. The library never touches the disk, so a full disk or a removed
// temporary file is the command's own failure, never the library's. Failures throw
// std::runtime_error with the reason.
class NetcdfFile {
public:
    virtual ~NetcdfFile() = default;
    // The chunks of the `group`th group of chunk_shape().stations stations.
    virtual void put_group(std::size_t group, const GroupChunks& chunks) = 0;
    // Completes the file and gives its bytes; nothing of it stays open in the library.
    virtual std::span<const unsigned char> finish() = 0;
};

class NetcdfModule {
public:
    virtual ~NetcdfModule() = default;
    // Compresses the group's values chunk by chunk, `shape.days` days a chunk;
    // throws std::runtime_error ("compression failed") or std::bad_alloc.
    virtual void compress_group(const DatedColumns& values, ChunkShape shape, GroupChunks& chunks) const = 0;
    // Defines the file and writes the stations; throws std::runtime_error.
    virtual std::unique_ptr<NetcdfFile> create(std::span<const NetcdfStation> stations, const NetcdfDescription& description) const = 0;
};

// The module's one entry point, found by name when it is loaded.
inline constexpr const char* netcdf_module_entry = "ozone_sites_netcdf_module";
inline constexpr const char* netcdf_module_file = "ozone_sites_netcdf.so";

}  // namespace ozone

extern "C" const ozone::NetcdfModule* ozone_sites_netcdf_module();
