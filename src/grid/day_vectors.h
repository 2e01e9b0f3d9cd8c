// SPDX-License-Identifier: Apache-2.0
// Vectors of several days' values, one set per width the day-by-day loops are
// compiled for: four days in every build, eight where the processor has AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ozone {

template <std::size_t Days>
struct DayVectors;
template <>
struct DayVectors<4> {
    using Raw = std::int16_t __attribute__((vector_size(8)));
    using Ints = std::int32_t __attribute__((vector_size(16)));
    using Floats = float __attribute__((vector_size(16)));
    using HalfFloats = float __attribute__((vector_size(8)));
    using HalfDoubles = double __attribute__((vector_size(16)));
    using Methods = std::uint8_t __attribute__((vector_size(4)));
    using Codes = std::int8_t __attribute__((vector_size(4)));
};
template <>
struct DayVectors<8> {
    using Raw = std::int16_t __attribute__((vector_size(16)));
    using Ints = std::int32_t __attribute__((vector_size(32)));
    using Floats = float __attribute__((vector_size(32)));
    using HalfFloats = float __attribute__((vector_size(16)));
    using HalfDoubles = double __attribute__((vector_size(32)));
    using Methods = std::uint8_t __attribute__((vector_size(8)));
    using Codes = std::int8_t __attribute__((vector_size(8)));
};

}  // namespace ozone
