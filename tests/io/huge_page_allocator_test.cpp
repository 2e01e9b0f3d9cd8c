// SPDX-License-Identifier: Apache-2.0
// A store on huge pages: its values survive growth across both kinds of block, and
// its large blocks start on a huge page.
#include "io/huge_page_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ozone {
namespace {

using Store = std::vector<std::int16_t, HugePageAllocator<std::int16_t>>;
constexpr std::size_t huge_page = HugePageAllocator<std::int16_t>::huge_page;

bool on_huge_page(const Store& store) { return reinterpret_cast<std::uintptr_t>(store.data()) % huge_page == 0; }

std::int16_t value_at(std::size_t i) { return static_cast<std::int16_t>(i * 7919 % 1099); }

TEST(HugePageAllocator, ValuesSurviveGrowthAndCopiesAcrossBlockKinds) {
    // Grown value by value from small blocks into large ones, as the store grows.
    Store store;
    const std::size_t count = 3 * huge_page / sizeof(std::int16_t) + 5;
    for (std::size_t i = 0; i < count; ++i) store.push_back(value_at(i));
    EXPECT_TRUE(on_huge_page(store));
    // Copies of each size, large and small, and the store grown by a resize.
    const Store large(store.begin(), store.begin() + static_cast<std::ptrdiff_t>(huge_page));
    const Store small(store.begin(), store.begin() + 1000);
    EXPECT_TRUE(on_huge_page(large));
    store.resize(2 * count);
    store.shrink_to_fit();
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(store[i], value_at(i)) << i;
    for (std::size_t i = 0; i < large.size(); ++i) ASSERT_EQ(large[i], value_at(i)) << i;
    for (std::size_t i = 0; i < small.size(); ++i) ASSERT_EQ(small[i], value_at(i)) << i;
}

}  // namespace
}  // namespace ozone
