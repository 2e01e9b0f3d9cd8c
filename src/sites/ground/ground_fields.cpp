// SPDX-License-Identifier: Apache-2.0
// Reading the ground formats' shared fields.
#include "sites/ground/ground_fields.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "series/calendar.h"
#include "text/characters.h"
#include "text/field_parse.h"

namespace ozone {
namespace {

// The offset of the field's first non-blank character, or the text's size when it is all blank; it
// maps offsets in the trimmed text back onto the field, so that a fault points at its own
// character.
std::size_t first_non_blank(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && is_blank(text[first])) ++first;
    return first;
}

}  // namespace

// The column counts from the line's start. Example: a field at offset 12, index 3 and a
// `first_column` of 1 gives column 16.
RunFailure GroundField::failure(std::string_view problem, std::size_t index) const {
    return located_failure(exit_status::bad_input, where, static_cast<std::int64_t>(offset + index) + where.first_column, problem);
}

// `code` is cleared first, so a numeric id leaves it empty; a code id returns 0, which callers
// must tell apart by `code`.
std::uint32_t station_id(const GroundField& field, std::string_view& code) {
    const std::size_t first = first_non_blank(field.text);
    const std::string_view id = trimmed(field.text);
    code = {};
    if (id.empty()) throw field.failure("no station id");
    if (!std::all_of(id.begin(), id.end(), is_digit)) {
        code = id;
        return 0;
    }
    // The number is built in 64 bits and checked after each digit, so it cannot wrap before the
    // check: it is at most 4294967295 × 10 + 9 there. Leading zeros, as in "0000007", add nothing.
    std::uint64_t number = 0;
    for (const char c : id) {
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        if (number > UINT32_MAX) throw field.failure("a station number beyond 4294967295", first);
    }
    return static_cast<std::uint32_t>(number);
}

namespace {

// A date's layout: where its year, month and day stand, and what stands between.
struct DateLayout {
    std::string_view shape;  // 'd' a digit, any other character itself
    std::size_t year, month, day;
};

constexpr DateLayout iso_layout = {"dddd-dd-dd", 0, 5, 8};
// The three shapes differ in length or separator, so at most one fits any date and their order
// does not matter.
constexpr DateLayout date_layouts[] = {iso_layout, {"dddddddd", 0, 4, 6}, {"dd.dd.dddd", 6, 3, 0}};

bool fits(std::string_view date, const DateLayout& layout) {
    if (date.size() != layout.shape.size()) return false;
    for (std::size_t i = 0; i < date.size(); ++i) {
        if (layout.shape[i] == 'd' ? !is_digit(date[i]) : date[i] != layout.shape[i]) return false;
    }
    return true;
}

// Sets the record's date from `date`, laid out as `layout`, at the field's offset
// `first`: a day of the calendar, or a fault at its month or day.
void set_date(const GroundField& field, std::size_t first, std::string_view date, const DateLayout& layout, GroundRecord& record) {
    // The caller has matched every digit position, so each character is 0 to 9 and a 4-digit year
    // fits easily.
    const auto number = [&](std::size_t at, std::size_t width) {
        std::int32_t value = 0;
        for (std::size_t i = at; i < at + width; ++i) value = value * 10 + (date[i] - '0');
        return value;
    };
    record.year = number(layout.year, 4);
    record.month = number(layout.month, 2);
    record.day = number(layout.day, 2);
    // The fault points at the month when the month itself is invalid, else at the day. Example:
    // "2021-13-05" is reported at `first + 5`, and "2021-02-30" at `first + 8`.
    if (const std::string problem = date_problem(record.year, record.month, record.day); !problem.empty()) {
        throw field.failure(problem, first + (is_valid_month(record.month) ? layout.day : layout.month));
    }
}

}  // namespace

void iso_date(const GroundField& field, GroundRecord& record) {
    const std::size_t first = first_non_blank(field.text);
    const std::string_view date = trimmed(field.text);
    // The loop runs over the longer of the date and the shape, so the fault lands on the first
    // wrong character. Example: "2021-1-05" fails at `first + 6`, "2021-01-051" at `first + 10`,
    // and an empty date at `first`.
    for (std::size_t i = 0; i < std::max(date.size(), iso_layout.shape.size()); ++i) {
        const bool fits_here =
            i < date.size() && i < iso_layout.shape.size() && (iso_layout.shape[i] == 'd' ? is_digit(date[i]) : date[i] == iso_layout.shape[i]);
        if (!fits_here) throw field.failure("a date that is not YYYY-MM-DD", first + std::min(i, date.size()));
    }
    set_date(field, first, date, iso_layout, record);
}

void any_date(const GroundField& field, GroundRecord& record) {
    const std::size_t first = first_non_blank(field.text);
    const std::string_view date = trimmed(field.text);
    for (const DateLayout& layout : date_layouts) {
        if (fits(date, layout)) return set_date(field, first, date, layout, record);
    }
    // No layout fits, and no single character can be blamed, so the fault points at the date's
    // start.
    throw field.failure("a date that is not YYYY-MM-DD, YYYYMMDD or DD.MM.YYYY", first);
}

// Matching is by substring after lower-casing, checked in this order. Example: "Brewer/Dobson" is
// taken as dobson, because dobson is tested first.
Instrument instrument_named(std::string_view name) {
    const std::string kind = lower_case(trimmed(name));
    if (kind.empty()) return Instrument::unknown;
    if (kind.find("dobson") != std::string::npos) return Instrument::dobson;
    if (kind.find("brewer") != std::string::npos) return Instrument::brewer;
    if (kind.find("filter") != std::string::npos || kind == "m-124" || kind == "m124") return Instrument::filter;
    return Instrument::other;
}

Instrument instrument_coded(std::int32_t code) {
    switch (code) {
        case -1:
        case 0: return Instrument::unknown;
        case 1: return Instrument::brewer;
        case 3:
        case 4: return Instrument::dobson;
        case 9: return Instrument::filter;
        // Any unlisted code, such as 2 or 5, is other rather than unknown.
        default: return Instrument::other;
    }
}

float ozone_amount(const GroundField& field) {
    const std::size_t first = first_non_blank(field.text);
    const std::string_view number = trimmed(field.text);
    // A blank field gives 0, which the reader counts as no measurement rather than as a fault.
    if (number.empty()) return 0.0f;
    const FixedFieldValue read = parse_fixed_field(number, 0);
    if (read.problem.error != FieldError::none) {
        RunFailure failure = field_failure(
            field.where, static_cast<std::int64_t>(field.offset + first) + field.where.first_column + read.problem.offset, read.problem.error);
        // A number beyond single precision fails with its own status; any other parse error fails
        // as bad input. Either way the column is that of the parse error's own offset within the
        // number.
        failure.status = read.problem.error == FieldError::too_large ? exit_status::value_too_large : exit_status::bad_input;
        throw failure;
    }
    if (!std::isfinite(read.value)) throw field.failure("an amount of ozone that is not a finite number", first);
    return read.value;
}

}  // namespace ozone
