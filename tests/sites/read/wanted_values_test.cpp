// SPDX-License-Identifier: Apache-2.0
// Every way of packing a row's wanted values packs the same values, and writes
// nothing past them.
#include "sites/read/wanted_values.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ozone {
namespace {

TEST(WantedValues, EveryPackingAsTheColumnsSay) {
    std::mt19937_64 random(3);
    std::uniform_int_distribution<std::int32_t> raw(-99, 999);
    const std::uint64_t all = (std::uint64_t{1} << grid_cols) - 1;
    // The edges of each 16 columns, none and all, then random sets of every density.
    std::vector<std::uint64_t> wanted_sets = {0, all, 1, std::uint64_t{1} << 60, 0xFFFF, 0xFFFF0000, 0x1FFF000000000000, 0x1000800080008000};
    for (int n = 0; n < 400; ++n) {
        std::uint64_t wanted = random() & all;
        for (int thinning = n % 4; thinning > 0; --thinning) wanted &= random();
        wanted_sets.push_back(wanted);
    }
    constexpr std::int16_t untouched = 0x5A5A;
    for (const std::uint64_t wanted : wanted_sets) {
        std::array<std::int32_t, grid_cols> values;
        for (std::int32_t& value : values) value = raw(random);
        std::vector<std::int16_t> expected;
        for (int col = 0; col < grid_cols; ++col) {
            if ((wanted >> col) & 1) expected.push_back(static_cast<std::int16_t>(values[static_cast<std::size_t>(col)]));
        }
        for (const WantedValuesPacking& packing : wanted_values_packings()) {
            std::vector<std::int16_t> out(grid_cols + 16, untouched);
            packing.function(values, wanted, out.data());
            const std::vector<std::int16_t> packed(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected.size()));
            ASSERT_EQ(packed, expected) << packing.name << ", columns " << std::hex << wanted;
            for (std::size_t k = expected.size(); k < out.size(); ++k) ASSERT_EQ(out[k], untouched) << packing.name << ", past them";
        }
    }
}

}  // namespace
}  // namespace ozone
