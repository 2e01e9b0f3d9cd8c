// SPDX-License-Identifier: Apache-2.0
// Reading of integer (Iw) and fixed-point (Fw.d) input fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ozone {

enum class FieldError {
    none,
    invalid_character,        // a character no number may hold at that place
    exponent_without_digits,  // an exponent letter or sign with nothing after it
    too_large,                // beyond the range of the value's type
    quote,                    // free-form input: a quote or apostrophe where a number is expected
    zero_repeat_count,        // free-form input: 0*v repeats nothing
};

struct FieldProblem {
    FieldError error = FieldError::none;
    int offset = 0;  // position of the offending character within the field
};

struct IntegerFieldValue {
    std::int32_t value = 0;
    FieldProblem problem;
};

struct FixedFieldValue {
    float value = 0.0f;
    FieldProblem problem;
};

// A number as written: (-1)^negative x 0.D1...Dn x 10^exponent, `significand` being
// the integer D1...Dn of at most 10 digits (n = `digit_count`, 0 for zero).
struct DecimalNumber {
    bool negative = false;
    std::uint64_t significand = 0;
    int digit_count = 0;
    int exponent = 0;
};

// `text` holds the field's columns that exist on the line; columns past the end of
// the line are blanks, which read like absent columns, so they need not be passed.
IntegerFieldValue parse_integer_field(std::string_view text);
FixedFieldValue parse_fixed_field(std::string_view text, int decimals);

// The number a fixed-point field with no implied decimals holds, as written, for
// arithmetic that must stay decimal; empty for a field that is not a finite number.
std::optional<DecimalNumber> fixed_field_decimal(std::string_view text);

// The single-precision value of `number`, the one parse_fixed_field gives.
float single_of(const DecimalNumber& number);

}  // namespace ozone
