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

#include "sites/netcdf/chunk_shape.h"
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
    std::int32_t first_index = 1;     // the time axis' first day: 1 for 1950-01-01
    std::int32_t time_count;          // the days from it on
    std::string history;              // the time of the run and what it did
    std::string source;               // the grid files read
    std::string date_created;         // ISO time of the run
    std::string program;              // the program and its version
    std::string time_coverage_start;  // ISO dates of the time axis' ends
    std::string time_coverage_end;
    std::vector<StationColumn> columns;
    ChunkShape chunks;                     // of the data variables, from the number of stations
    std::vector<Instrument> ground_kinds;  // of the ground variables written; none without ground data
};

// A group of stations' data chunks, for each of the file's variables (file_variables)
// one chunk per time chunk of the days made (an empty one, of fill values only, is
// left out of the file), already filtered as the file declares: byte shuffle, then
// deflate. Made by any thread, so that compression runs in parallel.
using GroupChunks = std::vector<std::vector<std::vector<unsigned char>>>;

// Where the file's bytes go: the command's own output file, written through its
// system seam. The library calls these from its C code, so they never throw: each
// returns 0 or the errno value of its failure, which the command then reports.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual int write_at(std::uint64_t offset, std::span<const unsigned char> bytes) = 0;
    // Bytes beyond the end of the file read as zeros.
    virtual int read_at(std::uint64_t offset, std::span<unsigned char> bytes) = 0;
    virtual int truncate(std::uint64_t length) = 0;
};

// A file being written into a sink: the coordinates are in at creation, the data
// chunks follow as they are ready, so memory does not grow with the stations. The
// library holds no descriptor of its own: a full disk or a file-size limit is the
// sink's failure, which the command reports. Failures throw std::runtime_error with
// the reason, or std::bad_alloc.
class NetcdfFile {
public:
    virtual ~NetcdfFile() = default;
    // The chunks of `groups`, the groups of chunk_shape().stations stations from the
    // `first_group`th on, their time chunks from the `first_time_chunk`th on. Each
    // variable's chunks go in row by row of time chunks, in the order of its index,
    // which then grows at its end alone.
    virtual void put_groups(std::size_t first_group, std::size_t first_time_chunk, std::span<const GroupChunks> groups) = 0;
    // Completes the file; nothing of it stays open in the library.
    virtual void finish() = 0;
};

class NetcdfModule {
public:
    virtual ~NetcdfModule() = default;
    // Compresses the group's values chunk by chunk, `shape.days` days a chunk;
    // throws std::bad_alloc when memory runs out.
    virtual void compress_group(const DatedColumns& values, ChunkShape shape, GroupChunks& chunks) const = 0;
    // Defines the file in `sink` and writes the stations; throws std::runtime_error.
    virtual std::unique_ptr<NetcdfFile> create(std::span<const NetcdfStation> stations, const NetcdfDescription& description,
                                               FileSink& sink) const = 0;
};

// The module's one entry point, found by name when it is loaded.
inline constexpr const char* netcdf_module_entry = "ozone_sites_netcdf_module";
inline constexpr const char* netcdf_module_file = "ozone_sites_netcdf.so";

}  // namespace ozone

extern "C" const ozone::NetcdfModule* ozone_sites_netcdf_module();
