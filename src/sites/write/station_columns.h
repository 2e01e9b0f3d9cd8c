// SPDX-License-Identifier: Apache-2.0
// The site list's other columns as NetCDF variables over station.
#pragma once

#include <string>
#include <vector>

#include "sites/list/site_list.h"
#include "sites/write/netcdf_interface.h"

namespace ozone {

// Each column as a variable named after its header, made a valid NetCDF name
// (letters, digits and underscores, starting with a letter) and renamed, with a
// warning added to `warnings`, where it would clash with a variable of the file or an
// earlier column. A column whose every non-empty value reads as a number is numeric.
std::vector<StationColumn> station_columns(const std::vector<ListColumn>& columns, std::vector<std::string>& warnings);

}  // namespace ozone
