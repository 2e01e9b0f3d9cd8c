// SPDX-License-Identifier: Apache-2.0
// Formatting of integer (Iw) and fixed-point (Fw.d) output fields.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

namespace ozone {

// Appends exactly `width` characters: the value right-justified, or asterisks when
// it does not fit.
void append_integer_field(std::string& line, std::int32_t value, int width);
// The same into the `width` characters at `field`; inline, as every column of
// every row of the series passes through it.
inline void write_integer_field(char* field, std::int32_t value, int width);

// Appends exactly `width` characters: the value rounded to `decimals` places and
// right-justified, "NaN"/"Inf" left-justified, or asterisks when the text does not fit.
void append_fixed_field(std::string& line, float value, int width, int decimals);
// The same into the `width` characters at `field`; inline, as a value of every row
// of the series passes through it.
inline void write_fixed_field(char* field, float value, int width, int decimals);

// The characters of that field without its leading blanks, at `at` (width at most
// 64); returns their end. Inline, as the CSV's every row passes through it.
inline char* write_fixed_trimmed(char* at, float value, int width, int decimals);

// The same, every digit taken from the decimal recipe: what the direct rounding of
// append_fixed_field must equal, value for value.
void append_fixed_field_by_recipe(std::string& line, float value, int width, int decimals);

// write_integer_field for a value with a sign or beyond the plain case below.
void write_signed_or_wide_field(char* field, std::int32_t value, int width);

inline void write_integer_field(char* field, std::int32_t value, int width) {
    constexpr std::int32_t limits[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    if (value < 0 || width < 1 || width > 9 || value >= limits[width]) {
        write_signed_or_wide_field(field, value, width);
        return;
    }
    char* at = field + width;
    auto rest = static_cast<std::uint32_t>(value);
    do {
        *--at = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (at > field) *--at = ' ';
}

namespace detail {

// Values of at most five integer digits and two decimals are rounded exactly by the
// recipe, except near halves: it takes a value whose first sixteen digits are a half
// for a half (0.055 as a single is 0.0549999997, and prints 0.06). Away from halves
// they are rounded here directly, in a double product that is exact (a single has
// 24 bits, 100 adds 7); values near a half, and values that round to zero, are left
// to the recipe. The magnitude rounded, in units of the last decimal; 0 when the
// value is left to the recipe.
inline std::uint32_t direct_units(float value, int decimals) {
    if (decimals > 2 || value == 0.0f || !(std::fabs(value) < 1e5f)) return 0;  // NaN fails the comparison too
    constexpr double scales[] = {1.0, 10.0, 100.0};
    const double scaled = std::fabs(static_cast<double>(value)) * scales[decimals];
    const auto whole = static_cast<std::uint32_t>(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-6) return 0;
    return whole + (fraction > 0.5 ? 1u : 0u);
}

// The plain case of a fixed field, nearly every ozone value: positive, below 1000,
// with one or two decimals, rounded directly, fitting the width. Its units of the
// last decimal (0 when the value is not plain) and its digits before the point (0
// where the field has no room for the zero before the point).
struct PlainFixed {
    std::uint32_t units;
    int integer_digits;
};

inline PlainFixed plain_fixed(float value, int width, int decimals) {
    if (!(value > 0.0f && value < 1000.0f) || (decimals != 1 && decimals != 2)) return {0, 0};
    const std::uint32_t units = direct_units(value, decimals);
    if (units == 0) return {0, 0};
    // Divisions by constants, which the compiler makes multiplications.
    const std::uint32_t integer = decimals == 1 ? units / 10 : units / 100;
    const int integer_digits = integer >= 100 ? 3 : integer >= 10 ? 2 : integer >= 1 || width >= decimals + 2 ? 1 : 0;
    if (integer >= 1000 || integer_digits + 1 + decimals > width) return {0, 0};
    return {units, integer_digits};
}

// Its characters, digit by digit back from `end`; returns where they start.
inline char* write_plain_fixed_back(char* end, PlainFixed plain, int decimals) {
    std::uint32_t rest = plain.units;
    for (int i = 0; i < decimals; ++i) {
        *--end = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    *--end = '.';
    for (int i = 0; i < plain.integer_digits; ++i) {
        *--end = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return end;
}

// write_fixed_field and write_fixed_trimmed for the values beyond the plain case.
void write_other_fixed_field(char* field, float value, int width, int decimals);
char* write_other_fixed_trimmed(char* at, float value, int width, int decimals);

}  // namespace detail

inline void write_fixed_field(char* field, float value, int width, int decimals) {
    if (const detail::PlainFixed plain = detail::plain_fixed(value, width, decimals); plain.units != 0) {
        char* at = detail::write_plain_fixed_back(field + width, plain, decimals);
        while (at > field) *--at = ' ';
        return;
    }
    detail::write_other_fixed_field(field, value, width, decimals);
}

inline char* write_fixed_trimmed(char* at, float value, int width, int decimals) {
    if (const detail::PlainFixed plain = detail::plain_fixed(value, width, decimals); plain.units != 0) {
        char* const end = at + plain.integer_digits + 1 + decimals;
        detail::write_plain_fixed_back(end, plain, decimals);
        return end;
    }
    return detail::write_other_fixed_trimmed(at, value, width, decimals);
}

}  // namespace ozone
