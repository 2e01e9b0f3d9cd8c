// SPDX-License-Identifier: Apache-2.0
// The merge and the dated cells' rules over vectors of days, one variant per
// vector width.
#include "sites/write/merged_placement.h"

#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "grid/data_thresholds.h"
#include "grid/day_vectors.h"
#include "simd/variants.h"
#include "sites/write/output_schema.h"

namespace ozone {
namespace {

// Where a station's days from `first` to `end` - 1 lie: the day tables' slot of the
// first, and its place in each column.
struct StationDays {
    std::size_t count;
    std::size_t slot;
    float* o3_inter;
    std::int16_t* o3_grid;
    std::int8_t* source;
    std::int8_t* method;
};

StationDays station_days(std::int32_t first, std::int32_t end, DatedColumns& columns, std::size_t station) {
    if (end <= first) return {0, 0, nullptr, nullptr, nullptr, nullptr};
    const std::size_t at = station * columns.days + static_cast<std::size_t>(first - columns.first_index);
    return {static_cast<std::size_t>(end - first), static_cast<std::size_t>(first - 1), columns.o3_inter.data() + at,
            columns.o3_grid.data() + at,           columns.source.data() + at,          columns.method.data() + at};
}

// The compiler's own vectors of days, for the variant every build has.
// Comparisons give -1 in the lanes where they hold.
template <std::size_t Days>
[[gnu::always_inline]] inline std::size_t place_by_vectors(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns,
                                                           std::size_t station) {
    using V = DayVectors<Days>;
    using Floats = typename V::Floats;
    using Ints = typename V::Ints;
    const StationDays days = station_days(first, end, columns, station);
    const std::size_t count = days.count;
    const std::size_t slot = days.slot;
    // Local pointers: the columns' stores cannot change the tables' values.
    const SourceTables& sat = tables.sat;
    const SourceTables& model = tables.model;
    float* __restrict o3_inter = days.o3_inter;
    std::int16_t* __restrict o3_grid = days.o3_grid;
    std::int8_t* __restrict source = days.source;
    std::int8_t* __restrict method = days.method;
    std::size_t d = 0;
    for (; d + Days <= count; d += Days) {
        Floats sat_inter;
        Floats model_inter;
        Ints sat_grid;
        Ints model_grid;
        typename V::Methods sat_method;
        typename V::Methods model_method;
        std::memcpy(&sat_inter, sat.inter.data() + slot + d, sizeof sat_inter);
        std::memcpy(&model_inter, model.inter.data() + slot + d, sizeof model_inter);
        std::memcpy(&sat_grid, sat.grid.data() + slot + d, sizeof sat_grid);
        std::memcpy(&model_grid, model.grid.data() + slot + d, sizeof model_grid);
        std::memcpy(&sat_method, sat.method.data() + slot + d, sizeof sat_method);
        std::memcpy(&model_method, model.method.data() + slot + d, sizeof model_method);
        // The merge: each column the satellite's where it is data, the model's elsewhere.
        const Ints sat_inter_is_data = sat_inter > series_data_threshold;
        const Ints sat_grid_is_data = sat_grid > series_data_threshold_grid;
        const Floats inter = sat_inter_is_data ? sat_inter : model_inter;
        const Ints grid = sat_grid_is_data ? sat_grid : model_grid;
        const Ints how = sat_inter_is_data ? __builtin_convertvector(sat_method, Ints) : __builtin_convertvector(model_method, Ints);
        // The cells: each value where it counts as data, the fill value elsewhere.
        const Ints has_inter = inter >= dated_data_threshold;
        const Ints has_grid = grid >= dated_data_threshold_grid;
        const Floats placed_inter = has_inter ? inter : Floats{} + fill_o3_inter;
        const Ints placed_grid = has_grid ? grid : Ints{} + fill_o3_grid;
        const Ints placed_source = (has_inter | has_grid) ? (sat_inter_is_data | sat_grid_is_data) & 1 : Ints{} + fill_byte;
        const Ints placed_method = has_inter ? how : Ints{} + fill_byte;
        const auto grids = __builtin_convertvector(placed_grid, typename V::Raw);
        const auto sources = __builtin_convertvector(placed_source, typename V::Codes);
        const auto methods = __builtin_convertvector(placed_method, typename V::Codes);
        std::memcpy(o3_inter + d, &placed_inter, sizeof placed_inter);
        std::memcpy(o3_grid + d, &grids, sizeof grids);
        std::memcpy(source + d, &sources, sizeof sources);
        std::memcpy(method + d, &methods, sizeof methods);
    }
    return d;
}

std::size_t place_4(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns, std::size_t station) {
    return place_by_vectors<4>(tables, first, end, columns, station);
}
#if defined(__x86_64__)
// Eight lanes of 32 bits as eight shorts, and as eight bytes (the values fit).
[[gnu::target("avx2"), gnu::always_inline]] inline __m128i shorts_of(__m256i lanes) {
    return _mm_packs_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}
[[gnu::target("avx2"), gnu::always_inline]] inline void put_bytes(std::int8_t* at, __m256i lanes) {
    const __m128i shorts = shorts_of(lanes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packs_epi16(shorts, shorts));
}
// Eight method codes as 32-bit lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i methods_of(const EstimateMethod* methods) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(methods)));
}

// Eight days where the processor has AVX2, written with its instructions: the
// compiler widens and narrows the methods and codes a lane at a time. The rules are
// those of place_by_vectors.
[[gnu::target("avx2")]] std::size_t place_8(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns,
                                            std::size_t station) {
    const StationDays days = station_days(first, end, columns, station);
    const float* sat_inter = tables.sat.inter.data() + days.slot;
    const std::int32_t* sat_grid_values = tables.sat.grid.data() + days.slot;
    const EstimateMethod* sat_methods = tables.sat.method.data() + days.slot;
    const float* model_inter = tables.model.inter.data() + days.slot;
    const std::int32_t* model_grid = tables.model.grid.data() + days.slot;
    const EstimateMethod* model_methods = tables.model.method.data() + days.slot;
    const __m256 merge_threshold = _mm256_set1_ps(series_data_threshold);
    const __m256i merge_threshold_grid = _mm256_set1_epi32(series_data_threshold_grid);
    const __m256 cell_threshold = _mm256_set1_ps(dated_data_threshold);
    const __m256i below_cell_threshold_grid = _mm256_set1_epi32(dated_data_threshold_grid - 1);
    const __m256i fill_byte_lanes = _mm256_set1_epi32(fill_byte);
    std::size_t d = 0;
    for (; d + 8 <= days.count; d += 8) {
        const __m256 sat_value = _mm256_loadu_ps(sat_inter + d);
        const __m256i sat_grid = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sat_grid_values + d));
        // The merge: each column the satellite's where it is data, the model's elsewhere.
        const __m256 sat_inter_is_data = _mm256_cmp_ps(sat_value, merge_threshold, _CMP_GT_OQ);
        const __m256i sat_grid_is_data = _mm256_cmpgt_epi32(sat_grid, merge_threshold_grid);
        const __m256 inter = _mm256_blendv_ps(_mm256_loadu_ps(model_inter + d), sat_value, sat_inter_is_data);
        const __m256i grid = _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(model_grid + d)), sat_grid, sat_grid_is_data);
        const __m256i how = _mm256_blendv_epi8(methods_of(model_methods + d), methods_of(sat_methods + d), _mm256_castps_si256(sat_inter_is_data));
        // The cells: each value where it counts as data, the fill value elsewhere.
        const __m256 has_inter = _mm256_cmp_ps(inter, cell_threshold, _CMP_GE_OQ);
        const __m256i has_grid = _mm256_cmpgt_epi32(grid, below_cell_threshold_grid);
        const __m256i has_inter_lanes = _mm256_castps_si256(has_inter);
        const __m256i from_satellite =
            _mm256_and_si256(_mm256_or_si256(_mm256_castps_si256(sat_inter_is_data), sat_grid_is_data), _mm256_set1_epi32(1));
        _mm256_storeu_ps(days.o3_inter + d, _mm256_blendv_ps(_mm256_set1_ps(fill_o3_inter), inter, has_inter));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(days.o3_grid + d),
                         shorts_of(_mm256_blendv_epi8(_mm256_set1_epi32(fill_o3_grid), grid, has_grid)));
        put_bytes(days.source + d, _mm256_blendv_epi8(fill_byte_lanes, from_satellite, _mm256_or_si256(has_inter_lanes, has_grid)));
        put_bytes(days.method + d, _mm256_blendv_epi8(fill_byte_lanes, how, has_inter_lanes));
    }
    return d;
}
#endif

const Variants<decltype(&place_4)>& placers() {
    static const Variants<decltype(&place_4)> variants = {
        {"four days", SimdLevel::portable, place_4},
#if defined(__x86_64__)
        {"eight days (AVX2)", SimdLevel::avx2, place_8},
#endif
    };
    return variants;
}

}  // namespace

std::span<const MergedDayPlacer> merged_day_placers() { return placers().usable(); }

std::size_t place_merged_days_in_vectors(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns, std::size_t station) {
    static const auto widest = placers().best();
    return widest(tables, first, end, columns, station);
}

}  // namespace ozone
