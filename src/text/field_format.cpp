// SPDX-License-Identifier: Apache-2.0
// Integer and fixed-point output fields, with asterisks for values too wide.
#include "text/field_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "text/decimal.h"

namespace ozone {
namespace {

// Writes the `length` characters of `text` right-justified into the `width` columns
// at `field`, or asterisks when they do not fit.
// One loop over a few columns, cheaper here than calls to copy and fill.
void put_fitted(char* field, int width, const char* text, std::size_t length) {
    const auto w = static_cast<std::size_t>(width);
    const std::size_t pad = w - length;
    for (std::size_t i = 0; i < w; ++i) field[i] = length > w ? '*' : i < pad ? ' ' : text[i - pad];
}

void append_fitted(std::string& line, const std::string& text, int width, bool left_justified) {
    const auto w = static_cast<std::size_t>(width);
    if (text.size() > w) {
        line.append(w, '*');
    } else if (left_justified) {
        line.append(text).append(w - text.size(), ' ');
    } else {
        line.append(w - text.size(), ' ').append(text);
    }
}

std::string zero_text(int width, int decimals) {
    std::string text(static_cast<std::size_t>(decimals), '0');
    text.insert(text.begin(), '.');
    if (width > decimals + 1) text.insert(text.begin(), '0');
    return text;
}

std::string rounded_text(float value, int width, int decimals) {
    const FixedDigits rounded = fixed_digits(value, decimals);
    const int g = rounded.exponent;
    // Digit i (0-based) of the rounded magnitude; zeros follow the kept digits.
    auto digit = [&](int i) { return static_cast<char>('0' + (i < rounded.count ? rounded.digits[static_cast<std::size_t>(i)] : 0)); };

    // A negative value that rounds to zero carries no sign.
    const bool shows_sign = std::signbit(value) && (g > 0 || -g < decimals);
    std::string text = shows_sign ? "-" : "";
    if (g >= 1) {
        for (int i = 0; i < g; ++i) text += digit(i);
        text += '.';
        for (int i = g; i < g + decimals; ++i) text += digit(i);
    } else {
        const int sign_length = shows_sign ? 1 : 0;
        if (width >= sign_length + decimals + 2) text += '0';
        text += '.';
        const int leading_zeros = std::min(-g, decimals);
        text.append(static_cast<std::size_t>(leading_zeros), '0');
        for (int i = 0; i < decimals - leading_zeros; ++i) text += digit(i);
    }
    return text;
}

// The directly rounded text, from text[start] to its end; false when the value is
// left to the recipe.
bool direct_text(float value, int width, int decimals, std::array<char, 16>& text, std::size_t& start) {
    const std::uint32_t units = detail::direct_units(value, decimals);
    if (units == 0) return false;

    // The text is built from its end: decimals, point, whole part, sign.
    start = text.size();
    std::uint32_t rest = units;
    for (int i = 0; i < decimals; ++i) {
        text[--start] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    text[--start] = '.';
    const bool negative = std::signbit(value);
    if (rest != 0) {
        for (; rest != 0; rest /= 10) text[--start] = static_cast<char>('0' + rest % 10);
    } else if (width >= (negative ? 1 : 0) + decimals + 2) {
        text[--start] = '0';
    }
    if (negative) text[--start] = '-';
    return true;
}

// The direct text fitted into the field; false when the value is left to the recipe.
bool write_fixed_directly(char* field, float value, int width, int decimals) {
    std::array<char, 16> text;
    std::size_t start = 0;
    if (!direct_text(value, width, decimals, text, start)) return false;
    put_fitted(field, width, text.data() + start, text.size() - start);
    return true;
}

}  // namespace

void write_signed_or_wide_field(char* field, std::int32_t value, int width) {
    std::array<char, 12> text;
    std::size_t start = text.size();
    auto magnitude = static_cast<std::uint32_t>(value < 0 ? -static_cast<std::int64_t>(value) : value);
    do {
        text[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) text[--start] = '-';
    put_fitted(field, width, text.data() + start, text.size() - start);
}

void detail::write_other_fixed_field(char* field, float value, int width, int decimals) {
    if (write_fixed_directly(field, value, width, decimals)) return;
    std::string text;
    append_fixed_field_by_recipe(text, value, width, decimals);
    std::memcpy(field, text.data(), text.size());
}

char* detail::write_other_fixed_trimmed(char* at, float value, int width, int decimals) {
    std::array<char, 16> text;
    std::size_t start = 0;
    if (direct_text(value, width, decimals, text, start) && text.size() - start <= static_cast<std::size_t>(width)) {
        return std::copy(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), at);
    }
    std::array<char, 64> field;
    write_fixed_field(field.data(), value, width, decimals);
    std::size_t first = 0;
    while (first + 1 < static_cast<std::size_t>(width) && field[first] == ' ') ++first;
    return std::copy(field.begin() + static_cast<std::ptrdiff_t>(first), field.begin() + width, at);
}

void append_integer_field(std::string& line, std::int32_t value, int width) {
    const std::size_t start = line.size();
    line.resize(start + static_cast<std::size_t>(width));
    write_integer_field(line.data() + start, value, width);
}

void append_fixed_field(std::string& line, float value, int width, int decimals) {
    const std::size_t start = line.size();
    line.resize(start + static_cast<std::size_t>(width));
    write_fixed_field(line.data() + start, value, width, decimals);
}

void append_fixed_field_by_recipe(std::string& line, float value, int width, int decimals) {
    if (value == 0.0f) {
        if (width < decimals + 1) {
            line.append(static_cast<std::size_t>(width), '*');
        } else {
            append_fitted(line, zero_text(width, decimals), width, false);
        }
        return;
    }
    if (!std::isfinite(value)) {
        std::string text = std::signbit(value) ? "-" : "";
        text += std::isnan(value) ? "NaN" : "Inf";
        append_fitted(line, text, width, true);
        return;
    }
    append_fitted(line, rounded_text(value, width, decimals), width, false);
}

}  // namespace ozone
