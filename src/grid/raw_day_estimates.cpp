// SPDX-License-Identifier: Apache-2.0
// The estimate's arithmetic over vectors of days, one variant per vector width.
#include "grid/raw_day_estimates.h"

#include <cstring>
#include <utility>
#include <vector>

#include "grid/data_thresholds.h"
#include "grid/day_vectors.h"
#include "simd/variants.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ozone {
namespace {

// The compiler's own vectors of days, for the variant every build has; no vector
// crosses a call. `Low` and `High` number the lanes of each half of a vector of days.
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
// Eight days where the processor has AVX2, written with its instructions: the
// compiler takes the halves of a vector of eight through memory, two days at a time.
// The arithmetic is that of estimate_by_vectors.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 reals_8(const std::int16_t* days) {
    const __m256i raw = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(days)));
    return _mm256_add_ps(_mm256_cvtepi32_ps(raw), _mm256_set1_ps(1.0e-5f));
}

// The weight times each of four days' reals, in double.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256d weighted_4(__m128 reals, __m256d weight) {
    return _mm256_mul_pd(_mm256_cvtps_pd(reals), weight);
}

[[gnu::target("avx2")]] std::size_t estimate_8(const std::int16_t* const* raw, const CornerWeights* weights, std::size_t from, std::size_t end,
                                               float* value, std::uint8_t* method) {
    std::size_t r = from;
    if (weights == nullptr) {
        for (; r + 8 <= end; r += 8) {
            _mm256_storeu_ps(value + r, reals_8(raw[0] + r));
            std::memset(method + r, 1, 8);
        }
        return r;
    }
    const __m256d w[4] = {_mm256_set1_pd(weights->sw), _mm256_set1_pd(weights->se), _mm256_set1_pd(weights->ne), _mm256_set1_pd(weights->nw)};
    const __m256 threshold = _mm256_set1_ps(corner_threshold);
    for (; r + 8 <= end; r += 8) {
        const __m256 nearest = reals_8(raw[0] + r);
        // The four corners' terms added left to right in double, half the days at a time.
        const __m256 first = reals_8(raw[1] + r);
        __m256 corners = _mm256_cmp_ps(first, threshold, _CMP_GE_OQ);
        __m256d low = weighted_4(_mm256_castps256_ps128(first), w[0]);
        __m256d high = weighted_4(_mm256_extractf128_ps(first, 1), w[0]);
        for (std::size_t i = 1; i < 4; ++i) {
            const __m256 real = reals_8(raw[i + 1] + r);
            corners = _mm256_and_ps(corners, _mm256_cmp_ps(real, threshold, _CMP_GE_OQ));
            low = _mm256_add_pd(low, weighted_4(_mm256_castps256_ps128(real), w[i]));
            high = _mm256_add_pd(high, weighted_4(_mm256_extractf128_ps(real, 1), w[i]));
        }
        const __m256 bilinear = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
        _mm256_storeu_ps(value + r, _mm256_blendv_ps(nearest, bilinear, corners));
        // bilinear 0, nearest point 1: one more than the corners' lanes, -1 or 0.
        const __m256i methods = _mm256_add_epi32(_mm256_castps_si256(corners), _mm256_set1_epi32(1));
        const __m128i shorts = _mm_packs_epi32(_mm256_castsi256_si128(methods), _mm256_extracti128_si256(methods, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(method + r), _mm_packus_epi16(shorts, shorts));
    }
    return r;
}
#endif

const Variants<decltype(&estimate_4)>& estimators() {
    static const Variants<decltype(&estimate_4)> variants = {
        {"four days", SimdLevel::portable, estimate_4},
#if defined(__x86_64__)
        {"eight days (AVX2)", SimdLevel::avx2, estimate_8},
#endif
    };
    return variants;
}

}  // namespace

std::span<const RawDayEstimator> raw_day_estimators() { return estimators().usable(); }

std::size_t estimate_raw_days_in_vectors(const std::int16_t* const* raw, const CornerWeights* weights, std::size_t from, std::size_t end,
                                         float* value, std::uint8_t* method) {
    static const auto widest = estimators().best();
    return widest(raw, weights, from, end, value, method);
}

}  // namespace ozone
