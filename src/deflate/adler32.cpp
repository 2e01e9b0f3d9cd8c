// SPDX-License-Identifier: Apache-2.0
// Adler-32 over blocks of 32 bytes with AVX2, of 16 with SSE2, byte by byte
// elsewhere.
#include "deflate/adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "simd/variants.h"

namespace ozone {
namespace {

constexpr std::uint32_t modulus = 65521;

// Byte by byte: a += x, b += a, reduced before b could overflow 32 bits.
void add_bytes(const unsigned char* at, std::size_t count, std::uint32_t& a, std::uint32_t& b) {
    constexpr std::size_t most_before_reducing = 5552;
    while (count > 0) {
        const std::size_t round = std::min(count, most_before_reducing);
        for (std::size_t i = 0; i < round; ++i) {
            a += at[i];
            b += a;
        }
        a %= modulus;
        b %= modulus;
        at += round;
        count -= round;
    }
}

#if defined(__SSE2__)
// A round of `count` bytes in blocks of `block` folded into a and b, from its three
// sums: of the bytes, of those sums before each block, and of the weighted bytes.
void add_round(std::size_t count, std::size_t block, std::uint32_t sum, std::uint32_t sums_before, std::uint32_t weighted, std::uint32_t& a,
               std::uint32_t& b) {
    const std::uint64_t grown = std::uint64_t{b} + count * std::uint64_t{a} + block * std::uint64_t{sums_before} + weighted;
    b = static_cast<std::uint32_t>(grown % modulus);
    a = static_cast<std::uint32_t>((std::uint64_t{a} + sum) % modulus);
}

std::uint32_t sum_of_lanes(__m128i lanes) {
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(lanes));
}

// Over a block of 16 bytes that starts at a0, a gains the block's sum and b gains
// 16 * a0 + (16 - j) * x[j] summed over the block. A round of blocks keeps three
// sums in lanes: of the bytes, of those sums before each block, and of the
// weighted bytes; at its end b gains blocks * 16 * a0 + 16 * (the second) + (the
// third). 1024 blocks keep every lane far from overflow.
void add_blocks(const unsigned char*& at, std::size_t& count, std::uint32_t& a, std::uint32_t& b) {
    constexpr std::size_t block = 16;
    constexpr std::size_t blocks_per_round = 1024;
    const __m128i zero = _mm_setzero_si128();
    const __m128i first_weights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i last_weights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (count >= block) {
        const std::size_t blocks = std::min(count / block, blocks_per_round);
        __m128i sums = zero;
        __m128i sums_before = zero;
        __m128i weighted = zero;
        for (std::size_t k = 0; k < blocks; ++k, at += block) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            sums_before = _mm_add_epi32(sums_before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), first_weights));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), last_weights));
        }
        add_round(blocks * block, block, sum_of_lanes(sums), sum_of_lanes(sums_before), sum_of_lanes(weighted), a, b);
        count -= blocks * block;
    }
}
#endif

#if defined(__x86_64__)
[[gnu::target("avx2")]] std::uint32_t sum_of_wide_lanes(__m256i lanes) {
    return sum_of_lanes(_mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1)));
}

// The same over blocks of 32 bytes, where the processor has AVX2: the bytes' weights
// 32 down to 1 are multiplied in pairs and the pairs summed.
[[gnu::target("avx2")]] void add_wide_blocks(const unsigned char*& at, std::size_t& count, std::uint32_t& a, std::uint32_t& b) {
    constexpr std::size_t block = 32;
    constexpr std::size_t blocks_per_round = 512;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i weights =
        _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    while (count >= block) {
        const std::size_t blocks = std::min(count / block, blocks_per_round);
        __m256i sums = zero;
        __m256i sums_before = zero;
        __m256i weighted = zero;
        for (std::size_t k = 0; k < blocks; ++k, at += block) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            sums_before = _mm256_add_epi32(sums_before, sums);
            sums = _mm256_add_epi32(sums, _mm256_sad_epu8(bytes, zero));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
        }
        add_round(blocks * block, block, sum_of_wide_lanes(sums), sum_of_wide_lanes(sums_before), sum_of_wide_lanes(weighted), a, b);
        count -= blocks * block;
    }
}
#endif

// The checksum by the blocks of `Blocks...` in turn, each taking what it can, then
// byte by byte.
template <auto... Blocks>
std::uint32_t checksum(std::span<const unsigned char> bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    const unsigned char* at = bytes.data();
    std::size_t count = bytes.size();
    (Blocks(at, count, a, b), ...);
    add_bytes(at, count, a, b);
    return b << 16 | a;
}

const Variants<Adler32Variant::Function_type>& variants() {
    static const Variants<Adler32Variant::Function_type> all = {
        {"byte by byte", SimdLevel::portable, checksum<>},
#if defined(__SSE2__)
        {"16-byte blocks (SSE2)", SimdLevel::sse2, checksum<add_blocks>},
#endif
#if defined(__x86_64__)
        {"32-byte blocks (AVX2)", SimdLevel::avx2, checksum<add_wide_blocks, add_blocks>},
#endif
    };
    return all;
}

}  // namespace

std::span<const Adler32Variant> adler32_variants() { return variants().usable(); }

std::uint32_t adler32(std::span<const unsigned char> bytes) {
    static const auto best = variants().best();
    return best(bytes);
}

}  // namespace ozone
