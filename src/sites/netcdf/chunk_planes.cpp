// SPDX-License-Identifier: Apache-2.0
// Sixteen stations at a time, their bytes of sixteen bytes of days transposed in
// vector registers.
#include "sites/netcdf/chunk_planes.h"

#include <cstring>

namespace ozone {
namespace {

using Bytes = unsigned char __attribute__((vector_size(16)));

// Rows become columns. Each step interleaves the bytes of rows i and i + 8: a byte's
// row and column numbers (four bits each) each move one bit to the left, the top bit
// of one becoming the bottom bit of the other, so that four steps swap them.
void transpose(Bytes (&rows)[16]) {
    for (int step = 0; step < 4; ++step) {
        Bytes next[16];
        for (int i = 0; i < 8; ++i) {
            next[2 * i] = __builtin_shufflevector(rows[i], rows[i + 8], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
            next[2 * i + 1] = __builtin_shufflevector(rows[i], rows[i + 8], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        }
        std::memcpy(rows, next, sizeof rows);
    }
}

}  // namespace

void chunk_planes(const unsigned char* columns, std::size_t value_size, std::size_t stations, std::size_t column_days, std::size_t first_day,
                  std::size_t days, std::vector<unsigned char>& planes) {
    const std::size_t count = days * stations;
    planes.resize(count * value_size);
    unsigned char* out = planes.data();
    const auto byte_at = [&](std::size_t station, std::size_t day) { return columns + ((station * column_days + first_day + day) * value_size); };
    // Blocks of 16 stations by the days of 16 bytes: each station's bytes of those days
    // one row, transposed into a row of the 16 stations for each byte of each day.
    const std::size_t block_days = 16 / value_size;
    const std::size_t block_stations_end = stations / 16 * 16;
    const std::size_t block_days_end = days / block_days * block_days;
    for (std::size_t station = 0; station < block_stations_end; station += 16) {
        for (std::size_t day = 0; day < block_days_end; day += block_days) {
            Bytes rows[16];
            for (std::size_t k = 0; k < 16; ++k) std::memcpy(&rows[k], byte_at(station + k, day), sizeof rows[k]);
            transpose(rows);
            for (std::size_t j = 0; j < 16; ++j) {
                std::memcpy(out + (j % value_size) * count + (day + j / value_size) * stations + station, &rows[j], sizeof rows[j]);
            }
        }
    }
    // The stations and days beyond the blocks, a byte at a time.
    const auto put = [&](std::size_t station, std::size_t day) {
        const unsigned char* value = byte_at(station, day);
        for (std::size_t b = 0; b < value_size; ++b) out[b * count + day * stations + station] = value[b];
    };
    for (std::size_t station = 0; station < stations; ++station) {
        for (std::size_t day = station < block_stations_end ? block_days_end : 0; day < days; ++day) put(station, day);
    }
}

}  // namespace ozone
