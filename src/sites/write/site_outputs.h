// SPDX-License-Identifier: Apache-2.0
// The outputs the command line asks for: the one place that knows which option makes
// which output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sites/ground/ground_data.h"
#include "sites/options.h"
#include "sites/write/site_output.h"

namespace ozone {

// Checks what the outputs asked for need of this build and machine before any work;
// throws RunFailure (status 2) when one cannot be written at all.
void check_outputs_usable(const SitesOptions& options);

// Every output asked for, in the order they are written and committed: the text
// series, the NetCDF file, the CSV, the comparison. `grid_source` says which grid
// files are read; `ground` is the sites' ground data, when --ground gives any.
std::vector<std::unique_ptr<SiteOutput>> site_outputs(const SitesOptions& options, const std::vector<ListedSite>& sites,
                                                      const std::vector<ListColumn>& other_columns, const std::string& grid_source,
                                                      const GroundData* ground);

}  // namespace ozone
