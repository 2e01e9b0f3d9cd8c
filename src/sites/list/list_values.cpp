// SPDX-License-Identifier: Apache-2.0
// Reading the list's coordinates and numbers as typed.
#include "sites/list/list_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/characters.h"
#include "text/field_parse.h"

namespace ozone {

// A value of a list whose fields ';' or a tab separate, written with a decimal comma
// ("975,5", "-0,25"), with a point instead, so that it reads as the number it is;
// any other value as it stands.
std::string with_decimal_point(const std::string& value, char separator) {
    if (separator == ',') return value;
    const std::string_view digits = trimmed(value).substr(trimmed(value).starts_with('-') || trimmed(value).starts_with('+') ? 1 : 0);
    const std::size_t comma = digits.find(',');
    const auto all_digits = [](std::string_view part) { return !part.empty() && std::all_of(part.begin(), part.end(), is_digit); };
    if (comma == std::string_view::npos || !all_digits(digits.substr(0, comma)) || !all_digits(digits.substr(comma + 1))) return value;
    std::string pointed = value;
    pointed[value.find(',')] = '.';
    return pointed;
}

// The coordinate as the dialog reads one value, blanks around it aside: a fixed-point
// field with no implied decimals.
// A decimal comma (60,14) read as a point, where the comma cannot be the separator: a
// list that separates by ';' or a tab, or a quoted field. One comma and no point;
// the number keeps its length, so every column stays where it is.
std::string with_decimal_point(std::string_view number, bool decimal_comma) {
    std::string text(number);
    if (decimal_comma && std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos) text[text.find(',')] = '.';
    return text;
}

float read_coordinate(const CsvField& field, const char* what, const ListText& list, bool decimal_comma) {
    const std::size_t first = field.text.find_first_not_of(" \t");
    if (first == std::string::npos) throw list.failure_at(field.offset, std::string("no ") + what);
    const std::size_t last = field.text.find_last_not_of(" \t");
    const std::string_view number = std::string_view(field.text).substr(first, last - first + 1);
    if (const std::size_t line_break = number.find_first_of("\r\n"); line_break != std::string_view::npos) {
        throw list.failure_at(field.offset_of(first + line_break), std::string("a line break inside the ") + what);
    }
    const std::string with_point = with_decimal_point(number, decimal_comma);
    const std::string_view number_read = with_point;
    FieldProblem problem;
    float value = 0.0f;
    if (const std::size_t inner_blank = number.find_first_of(" \t"); inner_blank != std::string_view::npos) {
        problem = {FieldError::invalid_character, static_cast<int>(inner_blank)};
    } else {
        const FixedFieldValue read = parse_fixed_field(number_read, 0);
        problem = read.problem;
        value = read.value;
    }
    if (problem.error != FieldError::none) {
        throw list.number_failure_at(field.offset_of(first + static_cast<std::size_t>(problem.offset)), problem.error);
    }
    return value;
}

// The coordinate as typed, in double precision: 60.14 stays 60.14, where the single
// the series is computed from is 60.139999. A form only the dialog reads (a
// Fortran exponent, say) gives the single.
double typed_value(const CsvField& field, float read, bool decimal_comma) {
    const std::string number = with_decimal_point(trimmed(field.text), decimal_comma);
    std::string_view text = number;
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : static_cast<double>(read);
}

// A longitude counted from 0 to 360 east, as many data sets count them: above 180 it
// means that value minus 360. The subtraction is decimal, so that 355.18 gives the
// very site typed as -4.82. Empty for a longitude beyond 360.
std::optional<WestLongitude> counted_west(const CsvField& field, bool decimal_comma) {
    const std::optional<DecimalNumber> east = fixed_field_decimal(with_decimal_point(trimmed(field.text), decimal_comma));
    // A value from 180 to 360 is 0.D1...Dn x 10^3.
    if (!east || east->exponent != 3) return std::nullopt;
    const int decimals = std::max(0, east->digit_count - east->exponent);
    std::uint64_t power = 1;
    for (int i = 0; i < decimals; ++i) power *= 10;
    std::uint64_t east_scaled = east->significand;
    for (int i = east->digit_count; i < east->exponent + decimals; ++i) east_scaled *= 10;
    const std::uint64_t turn = 360 * power;
    if (east_scaled > turn) return std::nullopt;
    const std::uint64_t west_scaled = turn - east_scaled;
    if (west_scaled == 0) return WestLongitude{0.0f, 0.0};
    DecimalNumber west{.negative = true, .significand = west_scaled};
    for (std::uint64_t rest = west_scaled; rest != 0; rest /= 10) ++west.digit_count;
    west.exponent = west.digit_count - decimals;
    while (west.significand % 10 == 0) {
        west.significand /= 10;
        --west.digit_count;
    }
    // One division of exact integers: the double nearest the decimal.
    return WestLongitude{single_of(west), -(static_cast<double>(west_scaled) / static_cast<double>(power))};
}

std::string shortest_text(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string();
}

}  // namespace ozone
