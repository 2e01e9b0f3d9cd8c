// SPDX-License-Identifier: Apache-2.0
// A chunk's planes made in blocks hold every byte where the shuffle filter puts it.
#include "sites/netcdf/chunk_planes.h"

#include <gtest/gtest.h>

#include <vector>

namespace ozone {
namespace {

// Checks chunk_planes byte for byte against a plain loop over station, day and byte. It covers 64
// stations by 256 days for each value size, and counts that end partway into a block. It also
// covers counts smaller than a block.
TEST(ChunkPlanes, EveryByteWhereTheShuffleFilterPutsIt) {
    struct Case {
        std::size_t value_size;
        std::size_t stations;
        std::size_t days;
        const char* why;
    };
    const Case cases[] = {
        {4, 64, 256, "floats, whole blocks"},         {2, 64, 256, "shorts, whole blocks"},
        {1, 64, 256, "bytes, whole blocks"},          {4, 35, 21, "stations and days beyond the blocks"},
        {2, 35, 21, "stations and days beyond them"}, {1, 35, 21, "stations and days beyond them"},
        {4, 10, 7, "fewer stations than a block"},    {1, 16, 15, "fewer days than a block of bytes"},
    };
    for (const Case& c : cases) {
        // Columns longer than the chunk, which starts a few days in.
        const std::size_t column_days = 3 * c.days + 5;
        // The chunk starts three days past its own length, so days lie on both sides of it. With
        // 21 days, a column holds 68 days, the chunk reads days 24 to 44, and 23 days follow it.
        const std::size_t first_day = c.days + 3;
        std::vector<unsigned char> columns(c.stations * column_days * c.value_size);
        // The pattern adds 7 every 256 bytes, so it does not repeat with the byte index. A
        // misplaced byte then lands with a value that differs from the one expected there.
        for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = static_cast<unsigned char>(i * 131 + i / 256 * 7);
        std::vector<unsigned char> planes;
        chunk_planes(columns.data(), c.value_size, c.stations, column_days, first_day, c.days, planes);

        const std::size_t count = c.stations * c.days;
        std::vector<unsigned char> expected(count * c.value_size);
        for (std::size_t station = 0; station < c.stations; ++station) {
            for (std::size_t day = 0; day < c.days; ++day) {
                for (std::size_t b = 0; b < c.value_size; ++b) {
                    // Plane b holds byte b of every value, ordered day by day with the stations
                    // inside each day. For 4-byte values, 35 stations and 21 days, count is 735.
                    // Byte 2 of station 3 on day 1 goes to 2 * 735 + 35 + 3 = 1508.
                    expected[b * count + day * c.stations + station] = columns[(station * column_days + first_day + day) * c.value_size + b];
                }
            }
        }
        // Comparing whole vectors also checks that planes holds exactly count * value_size bytes.
        EXPECT_EQ(planes, expected) << c.why << " (" << c.value_size << " bytes a value)";
    }
}

}  // namespace
}  // namespace ozone
