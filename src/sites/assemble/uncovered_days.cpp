// SPDX-License-Identifier: Apache-2.0
// Both columns compared for four days at once, the rows of the days they do not
// cover taken from the bits.
#include "sites/assemble/uncovered_days.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grid/data_thresholds.h"

namespace ozone {

std::size_t uncovered_days(const SourceTables& satellite, std::size_t slot, std::size_t from, std::size_t end, std::uint8_t* rows) {
    // Row r's day lies in slot `slot` + r - `from`.
    const float* inter = satellite.inter.data() + slot;
    const std::int32_t* grid = satellite.grid.data() + slot;
    std::size_t count = 0;
    std::size_t r = from;
#if defined(__SSE2__)
    const __m128 inter_threshold = _mm_set1_ps(series_data_threshold);
    const __m128i grid_threshold = _mm_set1_epi32(series_data_threshold_grid);
    for (; r + 4 <= end; r += 4) {
        const __m128 inter_data = _mm_cmpgt_ps(_mm_loadu_ps(inter + (r - from)), inter_threshold);
        const __m128i grid_data = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(grid + (r - from))), grid_threshold);
        auto uncovered = static_cast<unsigned>(~_mm_movemask_ps(_mm_and_ps(inter_data, _mm_castsi128_ps(grid_data))) & 0xF);
        for (; uncovered != 0; uncovered &= uncovered - 1)
            rows[count++] = static_cast<std::uint8_t>(r + static_cast<std::size_t>(std::countr_zero(uncovered)));
    }
#endif
    for (; r < end; ++r) {
        if (!(inter[r - from] > series_data_threshold && grid[r - from] > series_data_threshold_grid)) rows[count++] = static_cast<std::uint8_t>(r);
    }
    return count;
}

}  // namespace ozone
