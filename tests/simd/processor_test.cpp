// SPDX-License-Identifier: Apache-2.0
// OZONE_SIMD caps the level a run uses and never raises it; a value of no level is
// said, and read as the safest cap.
#include "simd/processor.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "simd/variants.h"

namespace ozone {
namespace {

TEST(Simd, TheSettingCapsTheProcessorsLevel) {
    const SimdLevel processor = processor_simd_level();
    struct Case {
        const char* setting;  // nullptr: unset
        SimdLevel level;
        bool said;
    };
    const Case cases[] = {
        {nullptr, processor, false},
        {"", processor, false},
        {"portable", SimdLevel::portable, false},
        {"sse2", std::min(SimdLevel::sse2, processor), false},
        {"avx2", std::min(SimdLevel::avx2, processor), false},
        {"avx512", processor, false},
        {"AVX2", SimdLevel::portable, true},
        {"avx", SimdLevel::portable, true},
    };
    for (const Case& c : cases) {
        if (c.setting == nullptr) {
            unsetenv("OZONE_SIMD");
        } else {
            setenv("OZONE_SIMD", c.setting, 1);
        }
        const char* shown = c.setting == nullptr ? "unset" : c.setting;
        EXPECT_EQ(simd_level(), c.level) << shown;
        EXPECT_EQ(simd_setting_problem().has_value(), c.said) << shown;
    }
    setenv("OZONE_SIMD", "avx", 1);
    EXPECT_EQ(simd_setting_problem().value_or(""), "OZONE_SIMD=avx is none of portable, sse2, avx2, avx512");
    unsetenv("OZONE_SIMD");
}

int first(int) { return 1; }
int second(int) { return 2; }
int third(int) { return 3; }

// A variant above the run's level is left out; the best is the widest left.
TEST(Simd, VariantsAboveTheLevelAreLeftOut) {
    const Variants<int (*)(int)> variants = {
        {"portable", SimdLevel::portable, first},
        {"avx2", SimdLevel::avx2, second},
        {"avx512", SimdLevel::avx512, third},
    };
    std::size_t expected = 1;
    for (const SimdLevel level : {SimdLevel::avx2, SimdLevel::avx512}) expected += simd_allows(level) ? 1u : 0u;
    ASSERT_EQ(variants.usable().size(), expected);
    EXPECT_EQ(variants.best()(0), static_cast<int>(expected));
    EXPECT_STREQ(variants.usable().front().name, "portable");
}

}  // namespace
}  // namespace ozone
