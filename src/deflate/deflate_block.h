// SPDX-License-Identifier: Apache-2.0
// Deflate blocks as this program writes them: a block of tokens (bytes, and matches
// one byte back or one row back) with Huffman codes made for it, and stored blocks;
// and the zlib stream around them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace ozone::deflate {

constexpr int literal_length_symbols = 286;  // bytes, the end of block, lengths
constexpr int end_of_block = 256;
constexpr std::size_t shortest_match = 3;
constexpr std::size_t longest_match = 258;
// Rows of at most this many bytes: a chunk's row of stations. Their distance codes'
// extra bits are at most 4.
constexpr std::size_t longest_row = 64;

// A match's length as its symbol and the extra bits after it.
struct LengthCode {
    std::uint16_t symbol;
    std::uint8_t extra_bits;
    std::uint16_t extra;
};

inline constexpr std::array<LengthCode, longest_match + 1> length_codes = [] {
    constexpr std::array<int, 29> base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::array<int, 29> extra_bits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, longest_match + 1> codes{};
    for (std::size_t length = shortest_match; length <= longest_match; ++length) {
        std::size_t c = 28;
        while (static_cast<std::size_t>(base[c]) > length) --c;
        codes[length] = {static_cast<std::uint16_t>(257 + c), static_cast<std::uint8_t>(extra_bits[c]),
                         static_cast<std::uint16_t>(length - static_cast<std::size_t>(base[c]))};
    }
    return codes;
}();

// A piece of the data: a byte (0-255), a match of n bytes with the bytes just
// before (256 + n), or with the bytes a row before (row_matches + n).
using Token = std::uint16_t;
constexpr Token row_matches = 256 + longest_match + 1;
constexpr std::size_t token_kinds = row_matches + longest_match + 1;

// How often each literal and length symbol stands in a block.
struct TokenCounts {
    std::array<std::uint32_t, literal_length_symbols> symbols{};
    void add_byte(unsigned char byte) { ++symbols[byte]; }
    void add_match(std::size_t length) { ++symbols[length_codes[length].symbol]; }
};

// Bits in the order deflate sends them (the first bit is a byte's lowest) into
// room made beforehand. After each value the pending bits are stored, eight bytes
// at once, and the whole bytes among them kept: no branch on how full they are.
class BitWriter {
public:
    explicit BitWriter(unsigned char* at) : at_(at) {}
    // At most 56 bits at a time: fewer than eight are left pending after each.
    void put(std::uint64_t value, int count) {
        pending_ |= value << filled_;
        filled_ += static_cast<unsigned>(count);
        store();
        // At most 63 bits are pending here, so at most seven whole bytes.
        const unsigned whole_bytes = filled_ >> 3;
        at_ += whole_bytes;
        pending_ >>= 8 * whole_bytes;
        filled_ &= 7u;
    }
    // Where the stream ends, the last byte padded with zeros.
    unsigned char* finish() { return at_ + (filled_ + 7) / 8; }
    // Pads to the next byte, then copies `bytes` as they are.
    void put_bytes(std::span<const unsigned char> bytes) {
        at_ = finish();
        pending_ = 0;
        filled_ = 0;
        if (!bytes.empty()) std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }

private:
    void store() {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at_, &pending_, sizeof pending_);
        } else {
            for (int i = 0; i < 8; ++i) at_[i] = static_cast<unsigned char>(pending_ >> (8 * i));
        }
    }

    unsigned char* at_;
    std::uint64_t pending_ = 0;
    unsigned filled_ = 0;
};
// Puts the tokens in a block with codes made for them; its first bit says whether
// it ends the stream. `row` is the distance of the row matches (0 or 1: none).
void put_block(std::span<const Token> tokens, TokenCounts counts, std::size_t row, bool last, BitWriter& bits);

// Puts `bytes` as they are, in stored blocks of at most 65535 bytes; the last block's
// first bit says whether it ends the stream.
void put_stored_blocks(std::span<const unsigned char> bytes, bool last, BitWriter& bits);

// A zlib stream in `room`, made large enough for `most` bytes of blocks: its header,
// then the blocks through `bits()`, then the checksum of the data they hold.
class ZlibStream {
public:
    ZlibStream(std::vector<unsigned char>& room, std::size_t most);
    BitWriter& bits() { return bits_; }
    std::span<const unsigned char> finish(std::uint32_t adler32);

private:
    std::vector<unsigned char>& room_;
    BitWriter bits_;
};

}  // namespace ozone::deflate
