// SPDX-License-Identifier: Apache-2.0
// Fuzzes the encoder: the first bytes choose the plane count, the stored planes, the
// row length and how often each byte repeats (runs and rows as the chunks have
// them); the stream must inflate with zlib to exactly the bytes given.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "deflate/run_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    ozone::DeflatePlanes planes;
    planes.count = 1 + data[0] % 8;
    planes.stored = data[1] & ((1u << planes.count) - 1);
    planes.row = data[2] % 80;
    const std::size_t repeat = 1 + data[3] % 64;
    std::vector<unsigned char> bytes;
    for (std::size_t i = 4; i < size; ++i) bytes.insert(bytes.end(), repeat, data[i]);
    bytes.resize(bytes.size() / planes.count * planes.count);

    static ozone::RunDeflater deflater;
    const std::span<const unsigned char> stream = deflater.deflate(bytes, planes);
    std::vector<unsigned char> inflated(bytes.size() + 1);
    uLongf inflated_size = inflated.size();
    if (uncompress(inflated.data(), &inflated_size, stream.data(), stream.size()) != Z_OK) std::abort();
    if (inflated_size != bytes.size() || !std::equal(bytes.begin(), bytes.end(), inflated.begin())) std::abort();
    return 0;
}
