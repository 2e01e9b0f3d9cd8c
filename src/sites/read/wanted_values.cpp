// SPDX-License-Identifier: Apache-2.0
// Packing a row's wanted values: bit by bit, or 16 columns at a time where the
// processor has AVX-512.
#include "sites/read/wanted_values.h"

#include <bit>
#include <vector>

#include "simd/variants.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ozone {
namespace {

void pack_bit_by_bit(const std::array<std::int32_t, grid_cols>& values, std::uint64_t wanted, std::int16_t* out) {
    for (std::uint64_t columns = wanted; columns != 0; columns &= columns - 1) {
        *out++ = static_cast<std::int16_t>(values[static_cast<std::size_t>(std::countr_zero(columns))]);
    }
}

#if defined(__x86_64__)
// Each 16 columns' wanted values moved together to the front, then narrowed to 16
// bits and stored, as many as are wanted. The masked load reads no column past the last.
[[gnu::target("avx512f,avx512bw")]] void pack_16_at_a_time(const std::array<std::int32_t, grid_cols>& values, std::uint64_t wanted,
                                                           std::int16_t* out) {
    for (std::size_t first = 0; first < values.size(); first += 16) {
        const auto columns = static_cast<__mmask16>(wanted >> first);
        const __m512i packed = _mm512_maskz_compress_epi32(columns, _mm512_maskz_loadu_epi32(columns, values.data() + first));
        const int count = std::popcount(columns);
        _mm512_mask_cvtepi32_storeu_epi16(out, static_cast<__mmask16>((1u << count) - 1), packed);
        out += count;
    }
}
#endif

const Variants<decltype(&pack_bit_by_bit)>& packings() {
    static const Variants<decltype(&pack_bit_by_bit)> variants = {
        {"bit by bit", SimdLevel::portable, pack_bit_by_bit},
#if defined(__x86_64__)
        {"AVX-512", SimdLevel::avx512, pack_16_at_a_time},
#endif
    };
    return variants;
}

}  // namespace

std::span<const WantedValuesPacking> wanted_values_packings() { return packings().usable(); }

void pack_wanted_values(const std::array<std::int32_t, grid_cols>& values, std::uint64_t wanted, std::int16_t* out) {
    static const auto best = packings().best();
    best(values, wanted, out);
}

}  // namespace ozone
