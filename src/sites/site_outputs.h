// SPDX-License-Identifier: Apache-2.0
// The outputs the command line asks for: the one place that knows which option makes
// which output.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sites/ground/ground_data.h"
#include "sites/options.h"
#include "sites/write/site_output.h"
#include "text/failure.h"

namespace ozone {

// Checks the files the outputs are asked to write before any work; throws RunFailure
// (status 2) when one cannot be written at all.
void check_outputs_usable(const SitesOptions& options);

// Why this build or machine cannot write an output asked for: the NetCDF library,
// loaded meanwhile, cannot be loaded. Nothing when every output can be written. The
// outputs are made only once this is nothing, and a run that fails before says this
// rather than its own failure, as the first of its checks.
std::optional<RunFailure> output_library_failure(const SitesOptions& options);

// Every output asked for, in the order they are written and committed: the text
// series, the NetCDF file, the CSV, the comparison. `grid_source` says which grid
// files are read; `ground` is the sites' ground data, when --ground gives any.
std::vector<std::unique_ptr<SiteOutput>> site_outputs(const SitesOptions& options, const std::vector<ListedSite>& sites,
                                                      const std::vector<ListColumn>& other_columns, const std::string& grid_source,
                                                      const GroundData* ground);

}  // namespace ozone
