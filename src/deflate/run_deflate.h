// SPDX-License-Identifier: Apache-2.0
// zlib streams made of matches and single bytes: coded far faster than zlib codes
// them, and about as small, for the chunks' planes of high bytes and fill values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ozone {

// How the bytes given to a RunDeflater are laid out.
struct DeflatePlanes {
    // The bytes are this many planes of equal size (a shuffled chunk's first bytes of
    // all values, then their second bytes, ...); the planes in `stored` (bit p for
    // plane p) go as they are, in stored blocks: close to random, coding them gains
    // little.
    std::size_t count = 1;
    unsigned stored = 0;
    // The length of the rows the bytes are laid out in, when they are (a chunk's
    // stations side by side, day after day): up to 64, else not looked at.
    std::size_t row = 0;
};

// Makes zlib streams, as HDF5's deflate filter reads them: a block with codes made
// for its bytes for each run of planes to code, every byte either a single byte or
// part of a match with the bytes just before it or a row before it, and stored
// blocks for the planes stored. It keeps its buffers from one stream to the next.
class RunDeflater {
public:
    // The stream of `bytes`, valid until the next call.
    std::span<const unsigned char> deflate(std::span<const unsigned char> bytes, const DeflatePlanes& planes = {});

    // A bit a byte: whether it repeats the one before, or the one a row before,
    // and whether a match of three bytes starts there.
    struct Marks {
        std::vector<std::uint64_t> repeats;
        std::vector<std::uint64_t> row_repeats;
        std::vector<std::uint64_t> starts;
    };

private:
    Marks marks_;
    std::vector<std::uint16_t> tokens_;  // room for one a byte
    std::vector<unsigned char> stream_;
};

}  // namespace ozone
