// SPDX-License-Identifier: Apache-2.0
// lookup3 as HDF5 uses it, and the superblock's fields as its format describes them.
#include "sites/netcdf/hdf5_superblock.h"

#include <array>
#include <cstring>

namespace ozone {
namespace {

constexpr std::uint32_t rotated(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

void mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    a -= c, a ^= rotated(c, 4), c += b;
    b -= a, b ^= rotated(a, 6), a += c;
    c -= b, c ^= rotated(b, 8), b += a;
    a -= c, a ^= rotated(c, 16), c += b;
    b -= a, b ^= rotated(a, 19), a += c;
    c -= b, c ^= rotated(b, 4), b += a;
}

void final_mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
    c ^= b, c -= rotated(b, 14);
    a ^= c, a -= rotated(c, 11);
    b ^= a, b -= rotated(a, 25);
    c ^= b, c -= rotated(b, 16);
    a ^= c, a -= rotated(c, 4);
    b ^= a, b -= rotated(a, 14);
    c ^= b, c -= rotated(b, 24);
}

// Four bytes from `at` as a little-endian word: the same sum on every processor.
std::uint32_t word_at(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 | static_cast<std::uint32_t>(at[2]) << 16 |
           static_cast<std::uint32_t>(at[3]) << 24;
}

constexpr std::array<unsigned char, 8> signature = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};

}  // namespace

std::uint32_t lookup3_checksum(std::span<const unsigned char> bytes, std::uint32_t initial) {
    std::uint32_t a = 0xdeadbeefu + static_cast<std::uint32_t>(bytes.size()) + initial;
    std::uint32_t b = a;
    std::uint32_t c = a;
    std::size_t left = bytes.size();
    const unsigned char* at = bytes.data();
    while (left > 12) {
        a += word_at(at), b += word_at(at + 4), c += word_at(at + 8);
        mix(a, b, c);
        left -= 12, at += 12;
    }
    if (left == 0) return c;
    std::array<unsigned char, 12> tail{};
    std::memcpy(tail.data(), at, left);
    a += word_at(tail.data()), b += word_at(tail.data() + 4), c += word_at(tail.data() + 8);
    final_mix(a, b, c);
    return c;
}

bool repair_superblock_checksum(std::span<unsigned char> image) {
    // Versions 2 and 3: the signature, the version, the sizes of offsets and lengths,
    // the consistency flags, four addresses of the offsets' size, then the checksum.
    if (image.size() < 12 || !std::equal(signature.begin(), signature.end(), image.begin())) return false;
    const unsigned version = image[8];
    const std::size_t offset_size = image[9];
    if ((version != 2 && version != 3) || (offset_size != 4 && offset_size != 8)) return false;
    const std::size_t checked = 12 + 4 * offset_size;
    if (image.size() < checked + 4) return false;
    const std::uint32_t sum = lookup3_checksum(image.first(checked));
    if (word_at(image.data() + checked) == sum) return false;
    for (std::size_t i = 0; i < 4; ++i) image[checked + i] = static_cast<unsigned char>(sum >> (8 * i));
    return true;
}

}  // namespace ozone
