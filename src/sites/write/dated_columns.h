// SPDX-License-Identifier: Apache-2.0
// A group of neighbouring stations' values on the time axis, a column per data
// variable, laid out as the NetCDF file's chunks hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sites/ground/ground_day.h"
#include "sites/write/output_schema.h"

namespace ozone {

// The values of each date from day index first_index on, in the order of
// `data_variables`: day first_index + d of the group's station k at k * days + d, so
// that each site's rows are placed one after the other; the chunks gather them
// across the stations. The days are a whole number of time chunks: all of them, or
// a band's. The ground data, which few stations have, is kept as each station's days
// of the band.
struct DatedColumns {
    std::int32_t first_index = 1;
    std::size_t days = 0;
    std::size_t stations = 0;
    std::vector<float> o3_inter;
    std::vector<std::int16_t> o3_grid;
    std::vector<std::int8_t> source;
    std::vector<std::int8_t> method;
    // For each kind of instrument of the file's ground variables, each station's ground
    // days, in order of their index; no kinds without ground data.
    std::vector<std::vector<std::span<const GroundDay>>> ground;

    // `group_days` days from day index `first` of `group_stations` stations, every
    // value the fill value, with room for the ground days of `ground_kinds` kinds.
    void reset(std::int32_t first, std::size_t group_days, std::size_t group_stations, std::size_t ground_kinds) {
        first_index = first;
        days = group_days;
        stations = group_stations;
        const std::size_t count = group_days * group_stations;
        o3_inter.assign(count, fill_o3_inter);
        o3_grid.assign(count, fill_o3_grid);
        source.assign(count, fill_byte);
        method.assign(count, fill_byte);
        ground.assign(ground_kinds, std::vector<std::span<const GroundDay>>(group_stations));
    }
};

}  // namespace ozone
