// SPDX-License-Identifier: Apache-2.0
// Integer and fixed-point input fields: blanks ignored, signs and zeros in front,
// implied decimals, exponents, and the words INF and NAN.
#include "text/field_parse.h"

#include <cmath>
#include <limits>

#include "text/characters.h"
#include "text/decimal.h"

namespace ozone {
namespace {

// The significand keeps at most ten digits, the most decimal_to_single takes; ten decimal digits
// fit easily in its 64 bits.
constexpr int max_significant_digits = 10;
// Exponents beyond this are all equally out of range; saturating keeps ints in range.
constexpr int exponent_limit = 1'000'000;

bool is_sign(char c) { return c == '+' || c == '-'; }
// D and Q, in either case, introduce an exponent exactly as E does.
bool is_exponent_letter(char c) {
    switch (c) {
        case 'E':
        case 'e':
        case 'D':
        case 'd':
        case 'Q':
        case 'q': return true;
        default: return false;
    }
}

FieldProblem problem_at(FieldError error, std::size_t offset) { return {error, static_cast<int>(offset)}; }

// A field made only of blanks, zeros, signs and at most one point reads as zero,
// whatever order they stand in.
bool holds_no_value(std::string_view text) {
    // Blanks, zeros and signs may stand anywhere: " -0.00" and "0+0" both read as zero, while
    // "0.0.0" falls through to parse_fixed, which stops at the second point.
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            ++points;
        } else if (c != ' ' && c != '0' && !is_sign(c)) {
            return false;
        }
    }
    return points <= 1;
}

// INF or NAN, in any case, with blanks anywhere, from `start` to the end.
FixedFieldValue parse_word(std::string_view text, std::size_t start, bool negative) {
    // The word is chosen by its first letter and blanks are skipped, so "i n f" matches;
    // "INFINITY" fails at its second 'I' and "IN" at `start`. A sign is kept for INF only.
    const char first = upper(text[start]);
    const std::string_view word = first == 'I' ? "INF" : "NAN";
    std::size_t matched = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        if (matched == word.size() || upper(text[i]) != word[matched]) {
            return {0.0f, problem_at(FieldError::invalid_character, i)};
        }
        ++matched;
    }
    if (matched != word.size()) return {0.0f, problem_at(FieldError::invalid_character, start)};
    if (first == 'N') return {std::numeric_limits<float>::quiet_NaN(), {}};
    const float infinity = std::numeric_limits<float>::infinity();
    return {negative ? -infinity : infinity, {}};
}

}  // namespace

IntegerFieldValue parse_integer_field(std::string_view text) {
    // Signs and zeros count only before the first nonzero digit, so "-0012" reads -12 and "12-"
    // fails at the sign; an empty or blank field reads 0.
    bool negative = false;
    bool in_digits = false;
    std::int64_t magnitude = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') continue;
        if (!in_digits && (c == '0' || is_sign(c))) {
            negative = negative || c == '-';
        } else if (is_digit(c)) {
            in_digits = true;
            magnitude = magnitude * 10 + (c - '0');
            // Checked after each digit, so the int64 never overflows and the offset names the
            // digit that went past 2147483647, in either sign.
            if (magnitude > std::numeric_limits<std::int32_t>::max()) {
                return {0, problem_at(FieldError::too_large, i)};
            }
        } else {
            return {0, problem_at(FieldError::invalid_character, i)};
        }
    }
    const auto value = static_cast<std::int32_t>(magnitude);
    return {negative ? -value : value, {}};
}

namespace {

// Reads the field; a finite number is also given as written to `decimal`, when asked.
FixedFieldValue parse_fixed(std::string_view text, int decimals, DecimalNumber* decimal) {
    // Checked first, so a field such as "--0" reads zero without passing the stage rules below.
    if (holds_no_value(text)) {
        if (decimal) *decimal = {};
        return {0.0f, {}};
    }

    enum class Stage { prefix, mantissa, exponent_sign, exponent_digits };
    Stage stage = Stage::prefix;
    bool negative = false;
    bool prefix_had_zero = false;
    bool point_seen = false;
    bool mantissa_has_digit = false;
    bool significant_seen = false;
    std::uint64_t significand = 0;
    int significant_count = 0;
    // Example "0.045": the prefix zero, the point, then '0' lowers point_exponent to -1, and "45"
    // gives significand 45 of 2 digits: 0.45 x 10^-1.
    int point_exponent = 0;  // decimal exponent of 0.D1D2... before scaling and exponent
    bool exponent_negative = false;
    int exponent = 0;
    bool exponent_has_digit = false;
    std::size_t exponent_start = 0;  // where the exponent letter or sign stands

    auto take_mantissa_digit = [&](char c) {
        mantissa_has_digit = true;
        // Zeros before the first significant digit add nothing to the significand; after the point
        // each one lowers the exponent.
        if (!significant_seen && c == '0') {
            if (point_seen) --point_exponent;
            return;
        }
        significant_seen = true;
        // An eleventh digit or later is dropped, but before the point it still raises
        // point_exponent, keeping the magnitude.
        if (significant_count < max_significant_digits) {
            significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
            ++significant_count;
        }
        if (!point_seen) ++point_exponent;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') continue;
        switch (stage) {
            case Stage::prefix:
                if (is_sign(c)) {
                    negative = negative || c == '-';
                } else if (c == '0') {
                    prefix_had_zero = true;
                    mantissa_has_digit = true;
                } else if (is_digit(c) || c == '.') {
                    stage = Stage::mantissa;
                    // Stepping back makes the loop's increment land on this same character in the
                    // mantissa stage.
                    --i;  // the mantissa stage takes this character
                } else if (!prefix_had_zero && (upper(c) == 'I' || upper(c) == 'N')) {
                    return parse_word(text, i, negative);
                } else if (is_exponent_letter(c) && mantissa_has_digit) {
                    stage = Stage::exponent_sign;
                    exponent_start = i;
                } else {
                    return {0.0f, problem_at(FieldError::invalid_character, i)};
                }
                break;
            case Stage::mantissa:
                if (is_digit(c)) {
                    take_mantissa_digit(c);
                } else if (c == '.' && !point_seen) {
                    point_seen = true;
                } else if (mantissa_has_digit && is_exponent_letter(c)) {
                    stage = Stage::exponent_sign;
                    exponent_start = i;
                } else if (mantissa_has_digit && is_sign(c)) {
                    // A sign right after the digits starts an exponent of its own.
                    exponent_negative = c == '-';
                    stage = Stage::exponent_digits;
                    exponent_start = i;
                } else {
                    return {0.0f, problem_at(FieldError::invalid_character, i)};
                }
                break;
            case Stage::exponent_sign:
                // The sign after the letter is optional; without one, this character is read as
                // the first exponent digit.
                if (is_sign(c)) {
                    exponent_negative = c == '-';
                    stage = Stage::exponent_digits;
                    break;
                }
                stage = Stage::exponent_digits;
                [[fallthrough]];
            case Stage::exponent_digits:
                if (!is_digit(c)) return {0.0f, problem_at(FieldError::invalid_character, i)};
                // Saturating at exponent_limit keeps exponent * 10 within int however many digits
                // follow.
                exponent = std::min(exponent_limit, exponent * 10 + (c - '0'));
                exponent_has_digit = true;
                break;
        }
    }
    // "1.5E" and "1.5E-" are reported at the letter, "1.5-" at its sign.
    if ((stage == Stage::exponent_sign || stage == Stage::exponent_digits) && !exponent_has_digit) {
        return {0.0f, problem_at(FieldError::exponent_without_digits, exponent_start)};
    }

    // Digits past the tenth count as zeros: they still move the point, never the value.
    while (significant_count > 0 && significand % 10 == 0) {
        // "1200" becomes significand 12 of 2 digits with point_exponent 4, still 0.12 x 10^4.
        significand /= 10;
        --significant_count;
    }
    // Without a point the last `decimals` digits are the decimals: "12345" with 2 gives 0.12345 x
    // 10^3, which is 123.45. A written point overrides them.
    if (!point_seen) point_exponent -= decimals;
    const int scaled_exponent = point_exponent + (exponent_negative ? -exponent : exponent);
    const DecimalNumber number{negative, significand, significant_count, scaled_exponent};
    const float value = single_of(number);
    // An infinite result fails as too_large at offset 0; a value too small for a single reads as
    // zero.
    if (std::isinf(value)) return {0.0f, problem_at(FieldError::too_large, 0)};
    // `decimal` is written only for a value read without a problem.
    if (decimal) *decimal = number;
    return {value, {}};
}

}  // namespace

FixedFieldValue parse_fixed_field(std::string_view text, int decimals) { return parse_fixed(text, decimals, nullptr); }

std::optional<DecimalNumber> fixed_field_decimal(std::string_view text) {
    DecimalNumber number;
    // Zero implied decimals, so the point stands only where it is written; INF and NAN are read
    // but refused here as not finite.
    const FixedFieldValue read = parse_fixed(text, 0, &number);
    if (read.problem.error != FieldError::none || !std::isfinite(read.value)) return std::nullopt;
    return number;
}

float single_of(const DecimalNumber& number) {
    // The sign is applied after conversion, so a negative value that comes out zero gives -0.0f.
    const float magnitude = decimal_to_single(number.significand, number.digit_count, number.exponent);
    return number.negative ? -magnitude : magnitude;
}

}  // namespace ozone
