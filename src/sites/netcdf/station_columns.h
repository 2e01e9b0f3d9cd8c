// SPDX-License-Identifier: Apache-2.0
// The site list's other columns as NetCDF variables over station.
#pragma once

#include <string>
#include <vector>

#include "sites/list/site_list.h"
#include "sites/netcdf/netcdf_interface.h"

namespace ozone {

// Each column as a variable named after its header without its units ("Altitude
// (m)": units m), made a valid NetCDF name (letters, digits and underscores, starting
// with a letter) and renamed, with a warning added to `warnings`, where it would
// clash with a name of the file or an earlier column. A column of altitudes is
// `altitude`, CF's surface_altitude, in metres unless its header says otherwise. A
// column whose every non-empty value reads as a number, unchanged, is numeric, unless
// its header names identifiers (id, wmo, gaw, code, ...): 043 and +1 stay text. A
// column whose header and values are all empty is left out.
std::vector<StationColumn> station_columns(const std::vector<ListColumn>& columns, std::vector<std::string>& warnings);

}  // namespace ozone
