// SPDX-License-Identifier: Apache-2.0
// --netcdf: all sites in one NetCDF-4 file, written through the loaded NetCDF module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sites/write/netcdf_interface.h"
#include "sites/write/pending_outputs.h"
#include "sites/write/site_output.h"

namespace ozone {

class NetcdfOutput final : public SiteOutput {
public:
    // Writes into `target` once complete; `description` says all but the time axis.
    NetcdfOutput(const PendingFile& target, const NetcdfModule& module, const std::vector<ListedSite>& sites, NetcdfDescription description);

    void begin(const SeriesSpan& span) override;
    std::unique_ptr<SitePiece> make_piece() const override;
    // Places the rows on their dates and compresses the station's chunks.
    void take(std::size_t index, const ListedSite& site, std::span<const SeriesRow> rows, SitePiece& piece) const override;
    void deliver(std::size_t index, SitePiece& piece) override;
    void finish() override;

private:
    // A step of the module, its failure turned into the run's.
    template <typename Step>
    void step(Step action) const;

    const PendingFile& target_;
    const NetcdfModule& module_;
    const std::vector<ListedSite>& sites_;
    NetcdfDescription description_;
    std::unique_ptr<NetcdfFile> file_;
};

}  // namespace ozone
