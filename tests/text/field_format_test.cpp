// SPDX-License-Identifier: Apache-2.0
// Integer and fixed-point output fields, asterisks included.
#include "text/field_format.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>

namespace ozone {
namespace {

// Each helper appends to an empty line, so the result is the field alone.
std::string integer_field(std::int32_t value, int width) {
    std::string line;
    append_integer_field(line, value, width);
    return line;
}

std::string fixed_field(float value, int width, int decimals) {
    std::string line;
    append_fixed_field(line, value, width, decimals);
    return line;
}

TEST(IntegerField, RightJustifiedOrAsterisks) {
    struct Case {
        std::int32_t value;
        int width;
        const char* expected;
    } cases[] = {
        {5, 3, "  5"},    {-99, 3, "-99"},   {0, 3, "  0"}, {1000, 3, "***"},
        {-100, 3, "***"}, {1950, 4, "1950"}, {1, 1, "1"},   {-2147483647 - 1, 11, "-2147483648"},
    };
    // Too wide a value fills the field with asterisks; the smallest int is written as an
    // expression because 2147483648 is no int literal.
    for (const Case& c : cases) EXPECT_EQ(integer_field(c.value, c.width), c.expected) << c.value;
}

TEST(FixedField, RoundedRightJustifiedOrAsterisks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int width;
        int decimals;
        const char* expected;
    } cases[] = {
        {52.10f, 5, 2, "52.10"},  {5.18f, 5, 2, " 5.18"},           {-5.18f, 5, 2, "-5.18"},  {0.5f, 5, 2, " 0.50"},    {-0.5f, 5, 2, "-0.50"},
        {-9.994f, 5, 2, "-9.99"}, {-9.996f, 5, 2, "*****"},         {-25.0f, 5, 2, "*****"},  {52.125f, 5, 2, "52.13"}, {0.055f, 5, 2, " 0.06"},
        {-99.9f, 5, 1, "-99.9"},  {999.94f, 5, 1, "999.9"},         {999.95f, 5, 1, "*****"}, {0.0f, 5, 1, "  0.0"},    {-0.0f, 5, 1, "  0.0"},
        {-0.04f, 5, 1, "  0.0"},  {-0.06f, 5, 1, " -0.1"},          {0.25f, 5, 1, "  0.2"},   {0.75f, 5, 1, "  0.8"},   {300.25f, 5, 1, "300.2"},
        {98.25f, 5, 1, " 98.3"},  {321.4f, 5, 1, "321.4"},          {-0.5f, 4, 2, "-.50"},    {0.5f, 3, 2, ".50"},      {0.0f, 3, 2, ".00"},
        {0.0f, 2, 2, "**"},       {1e-45f, 5, 2, " 0.00"},          {-1e-45f, 5, 2, " 0.00"}, {nan, 5, 1, "NaN  "},     {-inf, 5, 1, "-Inf "},
        {inf, 2, 1, "**"},        {1e10f, 14, 1, " 10000000000.0"},
    };
    // Cases to note: a leading zero is dropped when the field is too narrow ("-.50" in four
    // places); -9.996 rounds to -10.00, one place too wide, so asterisks; -0.0 and -0.04 print
    // with no sign; NaN and infinities are left-justified.
    for (const Case& c : cases) {
        EXPECT_EQ(fixed_field(c.value, c.width, c.decimals), c.expected) << c.value << " F" << c.width << "." << c.decimals;
    }
}

// The direct rounding of the fields the outputs print (F5.1, F5.2) against the
// decimal recipe: a dense sweep of the singles from 1 to 1024, small ones and their
// negatives, and every exact half with its neighbours; and the same fields trimmed
// of their leading blanks, as the CSV writes them.
TEST(FixedField, DirectRoundingIsTheRecipes) {
    // Counts every mismatch, while the short-circuit on ++differing reports only the first ten.
    std::size_t differing = 0;
    const auto check = [&](float value) {
        for (const int decimals : {1, 2}) {
            std::string recipe;
            // The recipe's field is the reference for both the direct field and the trimmed one.
            append_fixed_field_by_recipe(recipe, value, 5, decimals);
            const std::string direct = fixed_field(value, 5, decimals);
            if (direct != recipe && ++differing <= 10)
                ADD_FAILURE() << std::setprecision(12) << value << " F5." << decimals << ": " << direct << " against " << recipe;
            // The CSV's field: the same characters without the leading blanks.
            std::array<char, 64> written;
            // write_fixed_trimmed returns the number of characters it wrote into the buffer.
            const std::string trimmed(written.data(), write_fixed_trimmed(written.data(), value, 5, decimals));
            // When the recipe's field is all blanks, find_first_not_of gives npos and the minimum
            // keeps only its last character.
            if (trimmed != recipe.substr(std::min(recipe.find_first_not_of(' '), recipe.size() - 1)) && ++differing <= 10)
                ADD_FAILURE() << std::setprecision(12) << value << " F5." << decimals << " trimmed: '" << trimmed << "' against '" << recipe << "'";
        }
    };
    // Positive floats are ordered like their bit patterns, so stepping the bits by 61 visits every
    // 61st single from 1 to 1024 in order.
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(1.0f); bits <= std::bit_cast<std::uint32_t>(1024.0f); bits += 61) {
        check(std::bit_cast<float>(bits));
        check(-std::bit_cast<float>(bits));
    }
    // The same walk with a stride of 997 over the singles from 1e-4 to 1.
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(1e-4f); bits < std::bit_cast<std::uint32_t>(1.0f); bits += 997) {
        check(std::bit_cast<float>(bits));
        check(-std::bit_cast<float>(bits));
    }
    // k / 200 is every multiple of 0.005 from -100 to 1000, which includes every half at one and
    // two decimals, such as 0.055 for k = 11.
    for (int k = -20000; k <= 200000; ++k) {
        float value = static_cast<float>(k / 200.0);
        // Three singles down, then seven checked upwards: the three below, the single nearest k /
        // 200 and the three above.
        for (int step = 0; step < 3; ++step) value = std::nextafter(value, -std::numeric_limits<float>::infinity());
        for (int step = 0; step < 7; ++step, value = std::nextafter(value, std::numeric_limits<float>::infinity())) check(value);
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace ozone
