// SPDX-License-Identifier: Apache-2.0
// Loading the NetCDF module on first use.
#pragma once

#include <string>
#include <thread>

#include "sites/netcdf/netcdf_interface.h"

namespace ozone {

// The module, loaded once; nothing when it cannot be loaded (a build without the
// NetCDF library, or a missing file), and then netcdf_module_problem() says why.
const NetcdfModule* netcdf_module();
const std::string& netcdf_module_problem();

// Loads the module on a thread of its own while the caller goes on: mapping the
// NetCDF library and the many it needs takes several milliseconds, while the list and
// the ground data are read meanwhile. netcdf_module() then waits for this load
// instead of starting its own. Without a thread, the module is loaded at first use.
// Joined when it goes.
class NetcdfModulePreload {
public:
    explicit NetcdfModulePreload(bool wanted);
    ~NetcdfModulePreload();
    NetcdfModulePreload(const NetcdfModulePreload&) = delete;
    NetcdfModulePreload& operator=(const NetcdfModulePreload&) = delete;

private:
    std::thread loader_;
};

}  // namespace ozone
