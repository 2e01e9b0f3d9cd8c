// SPDX-License-Identifier: Apache-2.0
// A chunk's byte planes, as HDF5's shuffle filter lays them out, made straight from
// a group's columns.
#pragma once

#include <cstddef>
#include <vector>

namespace ozone {

// The chunk of `days` days from day `first_day` of `stations` columns of
// `column_days` values of `value_size` bytes each (`columns`: a station's days one
// after the other), shuffled: for each byte of a value, in memory order, a plane of
// that byte of every value in the file's order, day after day with the stations
// side by side.
void chunk_planes(const unsigned char* columns, std::size_t value_size, std::size_t stations, std::size_t column_days, std::size_t first_day,
                  std::size_t days, std::vector<unsigned char>& planes);

}  // namespace ozone
