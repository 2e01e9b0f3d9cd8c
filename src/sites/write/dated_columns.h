// SPDX-License-Identifier: Apache-2.0
// One station's values on the time axis, a column per data variable, as the NetCDF
// file stores them.
#pragma once

#include <cstdint>
#include <vector>

#include "sites/write/output_schema.h"

namespace ozone {

// The values of each date from day index 1 on, in the order of `data_variables`.
struct DatedColumns {
    std::vector<float> o3_inter;
    std::vector<std::int16_t> o3_grid;
    std::vector<std::int8_t> source;
    std::vector<std::int8_t> method;

    // Every date of the time axis, 1 to `time_count`, to the fill values.
    void reset(std::int32_t time_count) {
        const auto count = static_cast<std::size_t>(time_count);
        o3_inter.assign(count, fill_o3_inter);
        o3_grid.assign(count, fill_o3_grid);
        source.assign(count, fill_byte);
        method.assign(count, fill_byte);
    }
};

}  // namespace ozone
