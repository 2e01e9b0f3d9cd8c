// SPDX-License-Identifier: Apache-2.0
// One site's values on one date, as the dated outputs (NetCDF and CSV) hold them:
// which values are there, and the codes of their source and method. The NetCDF file
// and the CSV give the same codes, the NetCDF file with fill values where the CSV
// leaves a field empty.
#pragma once

#include <cstdint>

#include "grid/data_thresholds.h"
#include "series/series_file.h"
#include "sites/write/output_schema.h"

namespace ozone {

struct DatedCell {
    bool has_o3_inter;
    bool has_o3_grid;
    // A source stands where any value does, a method only where o3_inter does.
    bool has_source() const { return has_o3_inter || has_o3_grid; }
    bool has_method() const { return has_o3_inter; }
    std::int8_t source;  // the series' index: 0 model, 1 satellite (source_meanings)
    std::int8_t method;  // the EstimateMethod (method_meanings)
};

inline DatedCell dated_cell(float o3_inter, std::int32_t o3_grid, std::int32_t index, EstimateMethod method) {
    return {!is_missing_ozone(o3_inter), !is_missing_ozone(o3_grid), static_cast<std::int8_t>(index == 1 ? 1 : 0), static_cast<std::int8_t>(method)};
}

inline DatedCell dated_cell(const SeriesRow& row) { return dated_cell(row.o3_inter, row.o3_grid, row.index, row.method); }

}  // namespace ozone
