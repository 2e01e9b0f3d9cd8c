// SPDX-License-Identifier: Apache-2.0
// The estimate's arithmetic over vectors of days, one variant per vector width.
#include "grid/raw_day_estimates.h"

#include <cstring>
#include <utility>
#include <vector>

#include "grid/data_thresholds.h"
#include "grid/day_vectors.h"
#include "io/processor.h"

namespace ozone {
namespace {

// Inlined into each instruction-set variant below, so that every variant is
// compiled with its own vector instructions; no vector crosses a call. `Low` and
// `High` number the lanes of each half of a vector of days.
template <std::size_t Days, std::size_t... Low, std::size_t... High>
[[gnu::always_inline]] inline std::size_t estimate_by_vectors(std::index_sequence<Low...>, std::index_sequence<High...>,
                                                              const std::int16_t* const* raw, const CornerWeights* weights, std::size_t from,
                                                              std::size_t end, float* value, std::uint8_t* method) {
    using V = DayVectors<Days>;
    using Floats = typename V::Floats;
    using HalfFloats = typename V::HalfFloats;
    using HalfDoubles = typename V::HalfDoubles;
    const std::size_t points = weights == nullptr ? 1 : 5;
    HalfDoubles w[5] = {};
    if (weights != nullptr) {
        w[1] += weights->sw;
        w[2] += weights->se;
        w[3] += weights->ne;
        w[4] += weights->nw;
    }
    std::size_t r = from;
    for (; r + Days <= end; r += Days) {
        // Each point's reals: the exact sum raw + 1.0e-5 rounded once to single, as
        // ozone_real's, for the single addition rounds that same exact sum.
        Floats real[5];
        for (std::size_t i = 0; i < points; ++i) {
            typename V::Raw days;
            std::memcpy(&days, raw[i] + r, sizeof days);
            real[i] = __builtin_convertvector(__builtin_convertvector(days, typename V::Ints), Floats) + 1.0e-5f;
        }
        if (weights == nullptr) {
            std::memcpy(value + r, &real[0], sizeof real[0]);
            std::memset(method + r, 1, Days);
            continue;
        }
        // All lanes -1 where the four corners hold data.
        const auto corners =
            (real[1] >= corner_threshold) & (real[2] >= corner_threshold) & (real[3] >= corner_threshold) & (real[4] >= corner_threshold);
        // The weights times the corners, the four terms added left to right in double,
        // one rounding to single at the end; half the days at a time.
        HalfDoubles low = __builtin_convertvector(__builtin_shufflevector(real[1], real[1], Low...), HalfDoubles) * w[1];
        HalfDoubles high = __builtin_convertvector(__builtin_shufflevector(real[1], real[1], High...), HalfDoubles) * w[1];
        for (std::size_t i = 2; i < 5; ++i) {
            low = low + __builtin_convertvector(__builtin_shufflevector(real[i], real[i], Low...), HalfDoubles) * w[i];
            high = high + __builtin_convertvector(__builtin_shufflevector(real[i], real[i], High...), HalfDoubles) * w[i];
        }
        const Floats bilinear =
            __builtin_shufflevector(__builtin_convertvector(low, HalfFloats), __builtin_convertvector(high, HalfFloats), Low..., High...);
        const Floats estimate = corners ? bilinear : real[0];
        // bilinear 0, nearest point 1.
        const typename V::Methods methods = __builtin_convertvector(corners + 1, typename V::Methods);
        std::memcpy(value + r, &estimate, sizeof estimate);
        std::memcpy(method + r, &methods, sizeof methods);
    }
    return r;
}

template <std::size_t Days>
using LowLanes = std::make_index_sequence<Days / 2>;
template <std::size_t Days>
using HighLanes = decltype([]<std::size_t... I>(std::index_sequence<I...>) { return std::index_sequence<Days / 2 + I...>{}; }(LowLanes<Days>{}));

std::size_t estimate_4(const std::int16_t* const* raw, const CornerWeights* weights, std::size_t from, std::size_t end, float* value,
                       std::uint8_t* method) {
    return estimate_by_vectors<4>(LowLanes<4>{}, HighLanes<4>{}, raw, weights, from, end, value, method);
}
#if defined(__x86_64__)
[[gnu::target("avx2")]] std::size_t estimate_8(const std::int16_t* const* raw, const CornerWeights* weights, std::size_t from, std::size_t end,
                                               float* value, std::uint8_t* method) {
    return estimate_by_vectors<8>(LowLanes<8>{}, HighLanes<8>{}, raw, weights, from, end, value, method);
}
#endif

std::vector<RawDayEstimator> available_estimators() {
    std::vector<RawDayEstimator> estimators = {{"four days", estimate_4}};
#if defined(__x86_64__)
    if (processor_has_avx2()) estimators.push_back({"eight days (AVX2)", estimate_8});
#endif
    return estimators;
}

}  // namespace

std::span<const RawDayEstimator> raw_day_estimators() {
    static const std::vector<RawDayEstimator> estimators = available_estimators();
    return estimators;
}

std::size_t estimate_raw_days_in_vectors(const std::int16_t* const* raw, const CornerWeights* weights, std::size_t from, std::size_t end,
                                         float* value, std::uint8_t* method) {
    static const RawDayEstimator::Function widest = raw_day_estimators().back().estimate;
    return widest(raw, weights, from, end, value, method);
}

}  // namespace ozone
