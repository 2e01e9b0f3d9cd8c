// SPDX-License-Identifier: Apache-2.0
// A zlib stream made of matches and single bytes, for data that is mostly one value
// repeated: the ground measurements, which few stations have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ozone {

// Makes zlib streams, as HDF5's deflate filter reads them, of one block with codes
// made for its bytes, every byte either a single byte or part of a match with the
// bytes just before it or a row before it. It keeps its buffers from one stream
// to the next.
class RunDeflater {
public:
    // The stream of `bytes`, valid until the next call. `row` is the length of the
    // rows the bytes are laid out in, when they are (a chunk's stations side by
    // side, day after day): up to 64, else not looked at.
    std::span<const unsigned char> deflate(std::span<const unsigned char> bytes, std::size_t row = 0);

    // A bit a byte: whether it repeats the one before, or the one a row before,
    // and whether a match of three bytes starts there.
    struct Marks {
        std::vector<std::uint64_t> repeats;
        std::vector<std::uint64_t> row_repeats;
        std::vector<std::uint64_t> starts;
    };

private:
    Marks marks_;
    std::vector<std::uint16_t> tokens_;
    std::vector<unsigned char> stream_;
};

}  // namespace ozone
