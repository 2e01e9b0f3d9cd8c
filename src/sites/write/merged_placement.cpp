// SPDX-License-Identifier: Apache-2.0
// The merge and the dated cells' rules over vectors of days, one variant per
// vector width.
#include "sites/write/merged_placement.h"

#include <cstring>
#include <vector>

#include "grid/data_thresholds.h"
#include "grid/day_vectors.h"
#include "io/processor.h"
#include "sites/write/output_schema.h"

namespace ozone {
namespace {

// Inlined into each instruction-set variant below, so that every variant is
// compiled with its own vector instructions. Comparisons give -1 in the lanes
// where they hold.
template <std::size_t Days>
[[gnu::always_inline]] inline std::size_t place_by_vectors(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns,
                                                           std::size_t station) {
    using V = DayVectors<Days>;
    using Floats = typename V::Floats;
    using Ints = typename V::Ints;
    if (end <= first) return 0;
    const auto count = static_cast<std::size_t>(end - first);
    const auto slot = static_cast<std::size_t>(first - 1);
    const std::size_t at = station * columns.days + static_cast<std::size_t>(first - columns.first_index);
    // Local pointers: the columns' stores cannot change the tables' values.
    const SourceTables& sat = tables.sat;
    const SourceTables& model = tables.model;
    float* __restrict o3_inter = columns.o3_inter.data() + at;
    std::int16_t* __restrict o3_grid = columns.o3_grid.data() + at;
    std::int8_t* __restrict source = columns.source.data() + at;
    std::int8_t* __restrict method = columns.method.data() + at;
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
[[gnu::target("avx2")]] std::size_t place_8(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns,
                                            std::size_t station) {
    return place_by_vectors<8>(tables, first, end, columns, station);
}
#endif

std::vector<MergedDayPlacer> available_placers() {
    std::vector<MergedDayPlacer> placers = {{"four days", place_4}};
#if defined(__x86_64__)
    if (processor_has_avx2()) placers.push_back({"eight days (AVX2)", place_8});
#endif
    return placers;
}

}  // namespace

std::span<const MergedDayPlacer> merged_day_placers() {
    static const std::vector<MergedDayPlacer> placers = available_placers();
    return placers;
}

std::size_t place_merged_days_in_vectors(const DayTables& tables, std::int32_t first, std::int32_t end, DatedColumns& columns, std::size_t station) {
    static const MergedDayPlacer::Function widest = merged_day_placers().back().place;
    return widest(tables, first, end, columns, station);
}

}  // namespace ozone
