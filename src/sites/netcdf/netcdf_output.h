// SPDX-License-Identifier: Apache-2.0
// --netcdf: all sites in one NetCDF-4 file, written through the loaded NetCDF module.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/positioned_file.h"
#include "sites/ground/ground_data.h"
#include "sites/netcdf/netcdf_interface.h"
#include "sites/options.h"
#include "sites/write/site_output.h"
#include "text/failure.h"

namespace ozone {

class NetcdfOutput final : public SiteOutput {
public:
    // Throws RunFailure (status 2) when the file named is a stream or a device: the
    // file is written at chosen offsets.
    static void check_file(const std::string& path);
    // Why this build or machine cannot write NetCDF (status 2; 12 without the memory
    // to load the library), or nothing when it can.
    static std::optional<RunFailure> module_failure();

    // The file options.netcdf of `sites`, with the list's other columns over station;
    // `source` says which grid files were read. With `ground`, the sites' ground data
    // go in as ground_o3 and ground_count.
    NetcdfOutput(const SitesOptions& options, const std::vector<ListedSite>& sites, const std::vector<ListColumn>& other_columns, std::string source,
                 const GroundData* ground);

    std::vector<RunFile> planned_files() const override;
    // Describes the file, with a warning for each column renamed, and reserves it.
    void reserve(PendingOutputs& pending) override;
    // A band is a time chunk: the chunks of all stations wait until the band's last
    // group is made, then go in, in the order the file keeps them.
    std::int32_t band_days(const SeriesSpan& span) const override;
    // The file itself is made at its first write, on the writing thread, while the
    // workers make the first parts.
    void begin(const SeriesSpan& span, std::size_t slot_count) override;
    // A part is a group of stations as wide as a chunk, or with bands several groups.
    std::size_t sites_per_part() const override { return groups_per_part_ * description_.chunks.stations; }
    // Takes the merged days from the series' tables, without rows.
    bool reads_rows() const override { return false; }
    // Places the series on its dates in the group's columns.
    void add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) override;
    // Compresses the group's chunks.
    void complete_part(std::size_t slot) override;
    void write_part(std::size_t slot, std::size_t part) override;
    void finish() override;
    bool dated() const override { return true; }
    std::string written() const override { return "the NetCDF file " + path_; }

private:
    // A step of the module, its failure turned into the run's.
    template <typename Step>
    void step(Step action) const;
    // The file, made at the first call.
    NetcdfFile& file();

    const SitesOptions& options_;
    std::string path_;
    const NetcdfModule& module_;
    const std::vector<ListedSite>& sites_;
    const std::vector<ListColumn>& other_columns_;
    std::string source_;
    const GroundData* ground_;
    NetcdfDescription description_;  // made at the reservation, the time of the run
    std::optional<PositionedFile> target_;
    std::unique_ptr<FileSink> sink_;               // target_ as the module writes to it
    std::size_t groups_ = 0;                       // of chunk_shape().stations stations
    std::size_t groups_per_part_ = 1;              // set at begin
    std::size_t band_time_chunks_ = 0;             // time chunks a band holds; 0: all
    std::vector<std::vector<GroupChunks>> parts_;  // each slot's compressed groups, until they are written
    std::vector<GroupChunks> band_;                // with bands: the band's groups, until its last
    std::vector<NetcdfStation> stations_;          // from begin until the file is made
    std::unique_ptr<NetcdfFile> file_;
};

}  // namespace ozone
