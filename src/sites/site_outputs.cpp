// SPDX-License-Identifier: Apache-2.0
// Making the outputs from the options.
#include "sites/site_outputs.h"

#include "sites/netcdf/netcdf_output.h"
#include "sites/write/compare_output.h"
#include "sites/write/csv_output.h"
#include "sites/write/text_output.h"

namespace ozone {

// Only a NetCDF output has its file checked here; the other outputs check nothing at this step.
void check_outputs_usable(const SitesOptions& options) {
    if (options.netcdf) NetcdfOutput::check_file(*options.netcdf);
}

std::optional<RunFailure> output_library_failure(const SitesOptions& options) {
    // Asked only when a NetCDF output is wanted; without it the result is always nothing.
    if (options.netcdf) return NetcdfOutput::module_failure();
    return std::nullopt;
}

std::vector<std::unique_ptr<SiteOutput>> site_outputs(const SitesOptions& options, const std::vector<ListedSite>& sites,
                                                      const std::vector<ListColumn>& other_columns, const std::string& grid_source,
                                                      const GroundData* ground) {
    // Checked first, so no output object is made when the NetCDF library cannot be loaded.
    if (const std::optional<RunFailure> failure = output_library_failure(options)) throw *failure;
    std::vector<std::unique_ptr<SiteOutput>> outputs;
    // The order of these pushes is the order in which outputs are written and committed.
    if (options.text) outputs.push_back(std::make_unique<TextOutput>(*options.text, sites, options.period));
    if (options.netcdf) outputs.push_back(std::make_unique<NetcdfOutput>(options, sites, other_columns, grid_source, ground));
    if (options.csv) outputs.push_back(std::make_unique<CsvOutput>(*options.csv, sites, ground));
    // Without ground data, --compare or --summary makes no comparison output.
    if ((options.compare || options.summary) && ground != nullptr)
        outputs.push_back(std::make_unique<CompareOutput>(options.compare, options.summary, sites, *ground, options.compare_min_days));
    return outputs;
}

}  // namespace ozone
