// SPDX-License-Identifier: Apache-2.0
// Many days' site estimates at once from stored raw values, in the widest vectors
// the processor has: the estimate's operations lane by lane, each rounded as the
// single operation would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "simd/variants.h"

namespace ozone {

// The corners' weights of a site inside the cells.
struct CornerWeights {
    double sw = 0.0;
    double se = 0.0;
    double ne = 0.0;
    double nw = 0.0;
};

// Estimates the days `from` on, a vector's width at a time while a whole vector
// fits before `end`, and returns the first day left. raw[i][r] is day r's raw value
// at the site's i-th point: the nearest, then the corners SW, SE, NE, NW. Without
// weights (a site outside the cells) the estimate is the nearest point's value.
// method[r] is 0 for bilinear, 1 for the nearest point.
using RawDayEstimator = Variant<std::size_t (*)(const std::int16_t* const* raw, const CornerWeights* weights, std::size_t from, std::size_t end,
                                                float* value, std::uint8_t* method)>;

// Every variant this run may use, the narrowest first.
std::span<const RawDayEstimator> raw_day_estimators();

// The widest of them, chosen once.
std::size_t estimate_raw_days_in_vectors(const std::int16_t* const* raw, const CornerWeights* weights, std::size_t from, std::size_t end,
                                         float* value, std::uint8_t* method);

}  // namespace ozone
