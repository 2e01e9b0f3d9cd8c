// SPDX-License-Identifier: Apache-2.0
// Both columns compared for four days at once, the rows of the days they do not
// cover taken from the bits.
#include "sites/assemble/uncovered_days.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grid/data_thresholds.h"
#include "simd/processor.h"

namespace ozone {

std::size_t uncovered_days(const SourceTables& satellite, std::size_t slot, std::size_t from, std::size_t end, std::uint8_t* rows) {
    // Row from + k's day lies in slot `slot` + k; bit k of `uncovered` is that row's.
    const float* inter = satellite.inter.data() + slot;
    const std::int32_t* grid = satellite.grid.data() + slot;
    const std::size_t days = end - from;
    std::uint64_t uncovered = 0;
    std::size_t k = 0;
#if defined(__SSE2__)
    if (simd_allows(SimdLevel::sse2)) {
        const __m128 inter_threshold = _mm_set1_ps(series_data_threshold);
        const __m128i grid_threshold = _mm_set1_epi32(series_data_threshold_grid);
        for (; k + 4 <= days; k += 4) {
            const __m128 inter_data = _mm_cmpgt_ps(_mm_loadu_ps(inter + k), inter_threshold);
            const __m128i grid_data = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(grid + k)), grid_threshold);
            uncovered |= std::uint64_t{static_cast<unsigned>(~_mm_movemask_ps(_mm_and_ps(inter_data, _mm_castsi128_ps(grid_data))) & 0xF)} << k;
        }
    }
#endif
    for (; k < days; ++k) uncovered |= std::uint64_t{!(inter[k] > series_data_threshold && grid[k] > series_data_threshold_grid)} << k;
    // Every row at once where the satellite covers none, as in the years before it.
    if (uncovered == (days == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << days) - 1)) {
        for (k = 0; k < days; ++k) rows[k] = static_cast<std::uint8_t>(from + k);
        return days;
    }
    std::size_t count = 0;
    for (; uncovered != 0; uncovered &= uncovered - 1)
        rows[count++] = static_cast<std::uint8_t>(from + static_cast<std::size_t>(std::countr_zero(uncovered)));
    return count;
}

}  // namespace ozone
