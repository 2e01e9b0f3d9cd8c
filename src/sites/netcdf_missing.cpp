// Stands in for the NetCDF output in a build without the NetCDF library; the command
// refuses --netcdf before anything reaches these.
#include "sites/netcdf_file.h"

#include "text/failure.h"

namespace ozone {

bool netcdf_available() { return false; }

void compress_station(const DatedValues&, StationChunks&) {}

NetcdfFile::NetcdfFile(const std::string&, std::string shown_name, std::span<const ListedSite>, const NetcdfDescription&)
    : shown_name_(std::move(shown_name)) {
    fail("built without the NetCDF library");
}
NetcdfFile::~NetcdfFile() = default;
void NetcdfFile::put_station(std::size_t, const StationChunks&) {}
void NetcdfFile::close() {}
void NetcdfFile::fail(const std::string& reason) const {
    throw RunFailure{exit_status::usage, program_name() + ": cannot write " + shown_name_ + ": " + reason + "\n"};
}

}  // namespace ozone
