// SPDX-License-Identifier: Apache-2.0
// Exact decimal conversion: the recipe's digits, halfway cases and values read.
#include "text/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace ozone {
namespace {

// The rounded magnitude as "0.D1..Dt e g".
std::string digits_of(float x, int decimals) {
    // fixed_digits holds only the significant digits; a value that rounds to nothing has count 0
    // and prints as "0.e" and its exponent.
    const FixedDigits r = fixed_digits(x, decimals);
    std::string text = "0.";
    // Each entry of digits is a value from 0 to 9, turned into its character.
    for (int i = 0; i < r.count; ++i) text += static_cast<char>('0' + r.digits[static_cast<std::size_t>(i)]);
    return text + "e" + std::to_string(r.exponent);
}

// Every exact half from 100.25 to 999.75 at one decimal. Which of them round up is
// the recipe's doing, in double precision with each operation rounded on its own;
// x87 arithmetic, which keeps 80-bit intermediates, turns some of them (476.25 gives
// 476.2 there). Two bits per value v, for v + 0.25 and v + 0.75, in hexadecimal:
// 1 when the last digit is rounded up.
TEST(FixedDigits, HalvesAsOnEveryMachine) {
    const std::string rounded_up =
        "5555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555555"
        "5555555555555555555555555555555555555555555555555555555555555555555555555555555555555555d555d555d555"
        "f575f575f5757575757575555555555555555555555555555575557555755d7d5d7d5d7d5f5f5f5f5f5f5f57575757575755"
        "5555555555555d555d555d575f575f575f57dfd7d7d7d7d7d7f55575d575557dd55d557dd55f5577d5575577d555d575d555"
        "f575755575757d555d755d555f7557555f7557d55df555d55d";
    // 900 values from 100 to 999, two halves each, give 1800 bits, four to a hexadecimal digit.
    ASSERT_EQ(rounded_up.size(), 450u);
    std::size_t bit = 0;
    for (int v = 100; v <= 999; ++v) {
        for (const float fraction : {0.25f, 0.75f}) {
            const float x = static_cast<float>(v) + fraction;
            // Bit b lives in hexadecimal digit b / 4, most significant bit first: bit 0, for
            // 100.25, is the top bit of the first digit and bit 1, for 100.75, the next one.
            const int nibble = std::stoi(rounded_up.substr(bit / 4, 1), nullptr, 16);
            const bool up = (nibble >> (3 - bit % 4)) & 1;
            ++bit;
            char expected[16];
            // The wanted digits come from moving x a twentieth of a unit towards the side the
            // table gives, away from the halfway point, so that printf's rounding is unambiguous:
            // 476.25 rounded up becomes 476.30 and prints "476.3", rounded down 476.20 and
            // "476.2".
            std::snprintf(expected, sizeof expected, "%.1f", static_cast<double>(x) + (up ? 0.05 : -0.05));
            // Only for the failure message; the check compares bare digit strings.
            std::string printed = digits_of(x, 1);
            const FixedDigits r = fixed_digits(x, 1);
            std::string got;
            for (int i = 0; i < r.count; ++i) got += static_cast<char>('0' + r.digits[static_cast<std::size_t>(i)]);
            std::string wanted(expected);
            // Dropping the point leaves the digits alone, "476.3" becoming "4763"; for values from
            // 100 on there is no leading zero to strip.
            wanted.erase(wanted.find('.'), 1);
            EXPECT_EQ(got, wanted) << v << " + " << fraction << " printed as " << printed;
        }
    }
}

// The expected text reads as the value 0.D1..Dt times ten to the exponent, for the magnitude only:
// 321.4 at one decimal is 0.3214e3, and -0.04 rounds to no digits at all.
TEST(FixedDigits, RoundsByTheRecipe) {
    struct Case {
        float x;
        int decimals;
        const char* expected;
        const char* why;
    } cases[] = {
        {321.4f, 1, "0.3214e3", "ordinary value"},
        {0.25f, 1, "0.2e0", "exact half, even digit stays"},
        {0.75f, 1, "0.8e0", "exact half, odd digit rounds up"},
        {52.25f, 1, "0.522e2", "exact half, even"},
        {300.25f, 1, "0.3002e3", "exact half, even"},
        {98.25f, 1, "0.983e2", "exact half, odd"},
        {937.25f, 1, "0.9373e3", "exact half, odd"},
        {5.125f, 2, "0.512e1", "exact half at two decimals"},
        {52.125f, 2, "0.5213e2", "exact half, odd"},
        {0.055f, 2, "0.6e-1", "just below a half: the carry after rounding decides"},
        // Halves met after scaling by a power of ten, and those x87 arithmetic turns.
        {0.5f, 0, "0.e0", "a half of the last unit rounds to nothing"},
        {1.5f, 0, "0.2e1", "half at no decimals"},
        {2.5f, 0, "0.2e1", "half at no decimals, even"},
        {0.125f, 2, "0.12e0", "half after scaling by 100"},
        {0.375f, 2, "0.38e0", "half after scaling by 100, odd"},
        {0.0625f, 3, "0.62e-1", "half after scaling by 1000"},
        {1023.5f, 0, "0.1024e4", "half of a four-digit value"},
        {59955.25f, 1, "0.599552e5", "a large half: extended precision misreads it"},
        {476.25f, 1, "0.4763e3", "x87 prints 476.2"},
        {508.25f, 1, "0.5083e3", "an unoptimised x87 build prints 508.2"},
        {5.18f, 2, "0.518e1", "not exact in binary"},
        {999.95f, 1, "0.10000e4", "rounds up into a new leading digit"},
        {-0.04f, 1, "0.e-1", "rounds to zero: no digits"},
        {1e-45f, 2, "0.e-44", "smallest subnormal"},
        {3.4028235e38f, 1, "0.340282347e39", "largest float: nine digits, then zeros"},
    };
    for (const Case& c : cases) EXPECT_EQ(digits_of(c.x, c.decimals), c.expected) << c.why << " (" << c.x << ")";
}

// Away from halfway points the recipe is plain round-to-nearest, which the C library
// computes exactly on the binary value.
TEST(FixedDigits, MatchesExactRoundingAwayFromHalves) {
    // A fixed seed makes every run test the same 200000 values.
    std::mt19937 random(20261211);
    std::uniform_real_distribution<double> exponent(-3.0, 6.0);
    for (int n = 0; n < 200000; ++n) {
        const int decimals = 1 + n % 2;
        // Ten to a uniform exponent spreads x evenly over each decade from 0.001 to 1e6.
        const float x = static_cast<float>(std::pow(10.0, exponent(random)));
        char exact[96];
        // From 0.001 on, a float has at most 33 binary fraction digits, so 40 decimal places print
        // its binary value exactly.
        std::snprintf(exact, sizeof exact, "%.40f", static_cast<double>(x));
        const std::string text = exact;
        const std::size_t point = text.find('.');
        // The digits past the kept decimals as a fraction of the last unit: 5.18f is 5.1799998...
        // in binary, so at two decimals the remainder is about 0.9998.
        const double remainder = std::stod("0." + text.substr(point + 1 + static_cast<std::size_t>(decimals)));
        // Values this close to a half are left out, since there the recipe's rounding may differ
        // from exact rounding.
        if (std::fabs(remainder - 0.5) < 1e-6) continue;

        char rounded[96];
        std::snprintf(rounded, sizeof rounded, "%.*f", decimals, static_cast<double>(x));
        std::string expected = rounded;
        expected.erase(expected.find('.'), 1);
        // Both strings become bare digits without leading zeros, so "0.06" becomes "6" and a zero
        // becomes the empty string.
        expected.erase(0, expected.find_first_not_of('0'));
        const FixedDigits r = fixed_digits(x, decimals);
        std::string got;
        for (int i = 0; i < r.count; ++i) got += static_cast<char>('0' + r.digits[static_cast<std::size_t>(i)]);
        // Zeros are added down to the last decimal: 1000000 is 0.1e7, so at one decimal 7 + 1 - 1
        // = 7 zeros give "10000000", as printf's "1000000.0" without its point.
        got.append(static_cast<std::size_t>(std::max(0, r.exponent + decimals - r.count)), '0');
        got.erase(0, got.find_first_not_of('0'));
        ASSERT_EQ(got, expected) << "x = " << text << ", decimals = " << decimals;
    }
}

TEST(DecimalToSingle, GivesTheNearestSingle) {
    struct Case {
        std::uint64_t significand;
        int count;
        int exponent;
        float expected;
    } cases[] = {
        {521, 3, 2, 52.1f},     {518, 3, 1, 5.18f}, {8, 1, -1, 0.08f}, {1234567891, 10, 3, 123.456789f}, {34028235, 8, 39, 3.4028235e38f},
        {14, 2, -44, 1.4e-45f},
    };
    // The arguments read as 0.digits times ten to the exponent: 521, 3 digits, exponent 2 is
    // 0.521e2, which is 52.1.
    for (const Case& c : cases) EXPECT_EQ(decimal_to_single(c.significand, c.count, c.exponent), c.expected);
}

TEST(DecimalToSingle, OutOfRange) {
    // 0.35e39 is 3.5e38, above the largest single, so it gives infinity; values below the smallest
    // subnormal give zero.
    EXPECT_TRUE(std::isinf(decimal_to_single(35, 2, 39)));
    EXPECT_TRUE(std::isinf(decimal_to_single(1, 1, 60)));
    EXPECT_EQ(decimal_to_single(1, 1, -50), 0.0f);
    EXPECT_EQ(decimal_to_single(1, 1, -1000000), 0.0f);
}

}  // namespace
}  // namespace ozone
