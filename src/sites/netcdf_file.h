// The NetCDF-4 output: CF-1.8 discrete sampling geometry, featureType timeSeries.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sites/dated_series.h"
#include "sites/site_list.h"

namespace ozone {

// False when the program was built without the NetCDF library.
bool netcdf_available();

struct NetcdfDescription {
    std::int32_t time_count;  // days from 1950-01-01 on
    std::string history;      // the command line and the time of the run
    std::string source;       // the grid files read
};

// One station's data chunks, already filtered as the file declares: byte shuffle,
// then deflate. Made by any thread, so that compression runs in parallel.
struct StationChunks {
    std::vector<unsigned char> o3_inter;
    std::vector<unsigned char> o3_grid;
    std::vector<unsigned char> source;
};

void compress_station(const DatedValues& values, StationChunks& chunks);

// Defines the file and writes the stations' coordinates at creation, then takes each
// station's chunks as they come. Chunks hold one station's whole series, so that
// reading a station is cheap. Failures throw RunFailure (status 12) naming `shown_name`.
class NetcdfFile {
public:
    NetcdfFile(const std::string& path, std::string shown_name, std::span<const ListedSite> sites, const NetcdfDescription& description);
    ~NetcdfFile();
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;

    void put_station(std::size_t station, const StationChunks& chunks);
    void close();

private:
    [[noreturn]] void fail(const std::string& reason) const;

    std::string shown_name_;
    std::int64_t file_ = -1;
    std::int64_t o3_inter_ = -1;
    std::int64_t o3_grid_ = -1;
    std::int64_t source_ = -1;
};

}  // namespace ozone
