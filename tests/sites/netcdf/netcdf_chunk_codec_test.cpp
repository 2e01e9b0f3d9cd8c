// SPDX-License-Identifier: Apache-2.0
// The ground data's chunks hold the days of their columns' span, whatever else a
// station's days hold, and read back through zlib as the values placed.
#include "sites/netcdf/netcdf_chunk_codec.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sites/netcdf/chunk_planes.h"

namespace ozone {
namespace {

// The shuffled bytes of a chunk's stream.
std::vector<unsigned char> inflated(const std::vector<unsigned char>& stream, std::size_t size) {
    std::vector<unsigned char> bytes(size);
    uLongf length = static_cast<uLongf>(size);
    EXPECT_EQ(::uncompress(bytes.data(), &length, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    EXPECT_EQ(length, size);
    return bytes;
}

// A float of the ground means at `at` of `count` shuffled values.
float unshuffled_float(const std::vector<unsigned char>& planes, std::size_t count, std::size_t at) {
    unsigned char bytes[4];
    for (std::size_t b = 0; b < 4; ++b) bytes[b] = planes[b * count + at];
    float value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Two stations, 32 days from day index 101 in chunks of 16: the first station's
// days reach before and beyond them, as a station's whole record does in a band
// of a longer series.
TEST(NetcdfChunkCodec, GroundChunksHoldTheirColumnsDaysAlone) {
    const ChunkShape shape{16, 2};
    const std::vector<GroundDay> first_station = {{90, 310.0f, 3},   {100, 311.0f, 3}, {101, 320.5f, 4},
                                                  {117, 330.25f, 2}, {132, 340.0f, 1}, {133, 350.0f, 1}};
    const std::vector<GroundDay> second_station = {{116, 280.0f, 5}};
    DatedColumns columns;
    columns.reset(101, 32, 2, 1);
    columns.ground = {{first_station, second_station}};
    GroupChunks chunks;
    compress_group_chunks(columns, shape, chunks);

    const std::size_t count = shape.days * shape.stations;
    const auto& means = chunks[data_variable::ground_o3];
    ASSERT_EQ(means.size(), 2u);
    const std::vector<unsigned char> first = inflated(means[0], count * sizeof(float));
    const std::vector<unsigned char> second = inflated(means[1], count * sizeof(float));
    for (std::size_t day = 0; day < shape.days; ++day) {
        for (std::size_t station = 0; station < 2; ++station) {
            const std::size_t at = day * 2 + station;
            const float expected_first = station == 0 && day == 0 ? 320.5f : station == 1 && day == 15 ? 280.0f : fill_o3_inter;
            const float expected_second = station == 0 && day == 0 ? 330.25f : station == 0 && day == 15 ? 340.0f : fill_o3_inter;
            EXPECT_EQ(unshuffled_float(first, count, at), expected_first) << "day " << day << ", station " << station;
            EXPECT_EQ(unshuffled_float(second, count, at), expected_second) << "day " << 16 + day << ", station " << station;
        }
    }
}

// The estimates' low-byte planes go stored where they are close to random, but are
// coded where they are mostly the fill value: sparse data must not cost three bytes
// for every empty station-day. Every chunk reads back as its shuffled values.
TEST(NetcdfChunkCodec, PlanesOfFillCodedDenseOnesStored) {
    const ChunkShape shape{64, 16};
    const std::size_t count = shape.days * shape.stations;
    const struct {
        const char* what;
        std::size_t measuring_stations;  // with a value every day, the others none
        std::size_t largest_o3_inter;    // bytes of the stream at most
        std::size_t smallest_o3_inter;   // and at least
    } cases[] = {
        {"no value at all", 0, 64, 0},
        {"a station in eight measuring", 2, count, 0},
        {"every station measuring", 16, 4 * count, 2 * count},
    };
    for (const auto& c : cases) {
        DatedColumns columns;
        columns.reset(1, shape.days, shape.stations, 0);
        std::uint32_t state = 12345;
        for (std::size_t station = 0; station < c.measuring_stations; ++station) {
            for (std::size_t day = 0; day < shape.days; ++day) {
                state = state * 1664525u + 1013904223u;
                const std::size_t at = station * shape.days + day;
                columns.o3_inter[at] = 250.0f + static_cast<float>(state >> 8) / 65536.0f;
                columns.o3_grid[at] = static_cast<std::int16_t>(250 + (state >> 20) % 256);
            }
        }
        GroupChunks chunks;
        compress_group_chunks(columns, shape, chunks);
        const std::vector<unsigned char>& o3_inter = chunks[data_variable::o3_inter].at(0);
        EXPECT_LE(o3_inter.size(), c.largest_o3_inter) << c.what;
        EXPECT_GE(o3_inter.size(), c.smallest_o3_inter) << c.what;
        if (c.measuring_stations == 0) {
            EXPECT_LE(chunks[data_variable::o3_grid].at(0).size(), 64u) << c.what;
        }
        std::vector<unsigned char> planes;
        chunk_planes(reinterpret_cast<const unsigned char*>(columns.o3_inter.data()), sizeof(float), shape.stations, shape.days, 0, shape.days,
                     planes);
        EXPECT_TRUE(inflated(o3_inter, count * sizeof(float)) == planes) << c.what;
        chunk_planes(reinterpret_cast<const unsigned char*>(columns.o3_grid.data()), sizeof(std::int16_t), shape.stations, shape.days, 0, shape.days,
                     planes);
        EXPECT_TRUE(inflated(chunks[data_variable::o3_grid].at(0), count * sizeof(std::int16_t)) == planes) << c.what;
    }
}

}  // namespace
}  // namespace ozone
