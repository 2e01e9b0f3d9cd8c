// SPDX-License-Identifier: Apache-2.0
// The shape of the data variables' chunks: days by stations, chosen from the number of
// stations so that both ways of reading the file are fast. A reader of one station
// decompresses only that station's chunks; a reader that walks the days (monthly
// means, a map of one day) keeps one row of chunks, across all stations, in the
// reading library's chunk cache, and so decompresses every chunk once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ozone {

struct ChunkShape {
    std::size_t days;      // along time
    std::size_t stations;  // along station

    // How many chunks cover `time_count` days, the last one padded with fill values.
    std::size_t time_chunks(std::int32_t time_count) const { return (static_cast<std::size_t>(time_count) + days - 1) / days; }
};

// What a day-by-day reader's row of float chunks may take: half the NetCDF library's
// default chunk cache of 16 MiB per variable, leaving room for its hashing.
inline constexpr std::size_t day_row_budget = 8 << 20;
// About this many bytes of floats a chunk holds: large enough that the chunk index
// stays small, small enough that one station's read decompresses little else.
inline constexpr std::size_t chunk_budget = 64 << 10;
// The most stations a chunk holds. A reader that walks the days pays for every chunk
// of a row (CDO most of all: 2000 stations in rows of 16 chunks took it 16 s, in rows
// of 64 chunks 7 s), while one station's read decompresses all stations of its
// chunks (64: 5.5 MB, 0.03 s). 64 also keeps a worker's group small in memory.
inline constexpr std::size_t most_stations_per_chunk = 64;

inline std::size_t power_of_two_at_most(std::size_t value) { return value == 0 ? 1 : std::size_t{1} << (63 - __builtin_clzll(value)); }

// As many stations as a chunk may hold, then as many days as the chunk's size and a
// day-by-day reader's cache allow.
inline ChunkShape chunk_shape(std::size_t stations, std::int32_t time_count) {
    constexpr std::size_t value_size = sizeof(float);
    const std::size_t station_count = std::max<std::size_t>(stations, 1);
    const std::size_t across = std::min(station_count, most_stations_per_chunk);
    const std::size_t all_days = static_cast<std::size_t>(std::max(time_count, 1));
    const std::size_t by_chunk = power_of_two_at_most(chunk_budget / (across * value_size));
    const std::size_t by_cache = power_of_two_at_most(std::max<std::size_t>(day_row_budget / (station_count * value_size), 1));
    return {std::min({all_days, by_chunk, by_cache}), across};
}

}  // namespace ozone
