// SPDX-License-Identifier: Apache-2.0
// Formatting of integer (Iw) and fixed-point (Fw.d) output fields.
#pragma once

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
// The same into the `width` characters at `field`.
void write_fixed_field(char* field, float value, int width, int decimals);

// The characters of that field without its leading blanks, at `at` (width at most
// 64); returns their end.
char* write_fixed_trimmed(char* at, float value, int width, int decimals);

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

}  // namespace ozone
