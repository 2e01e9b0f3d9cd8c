// SPDX-License-Identifier: Apache-2.0
// Loading the NetCDF module on first use.
#pragma once

#include <string>

#include "sites/write/netcdf_interface.h"

namespace ozone {

// The module, loaded once; nothing when it cannot be loaded (a build without the
// NetCDF library, or a missing file), and then netcdf_module_problem() says why.
const NetcdfModule* netcdf_module();
const std::string& netcdf_module_problem();

}  // namespace ozone
