// SPDX-License-Identifier: Apache-2.0
// Fixed-column records by their layouts: formatting and parsing.
#include "text/record.h"

#include <cassert>

#include "text/field_format.h"
#include "text/field_parse.h"

namespace ozone {

// Walks the layout once, keeping `column` as where the next item starts; skip items only move it,
// so trailing skips add nothing and the line ends at the last field written.
std::string format_record(Layout layout, std::span<const FieldValue> values) {
    assert(values.size() == field_count(layout));
    std::string line;
    std::size_t column = 0;  // 0-based position of the next column
    std::size_t value = 0;
    for (const LayoutItem& item : layout) {
        if (item.kind == LayoutItem::Kind::skip) {
            column += static_cast<std::size_t>(item.width);
            continue;
        }
        // Blanks fill the gap a skip left; after I(4) and X(1) the line holds 4 characters with
        // column at 5, so one blank goes in.
        if (line.size() < column) line.resize(column, ' ');
        if (item.kind == LayoutItem::Kind::integer) {
            append_integer_field(line, std::get<std::int32_t>(values[value++]), item.width);
        } else {
            append_fixed_field(line, std::get<float>(values[value++]), item.width, item.decimals);
        }
        // Follows the text actually appended rather than adding the width, so the next item starts
        // right after it.
        column = line.size();
    }
    return line;
}

void parse_record(const TextPosition& where, Layout layout, std::span<FieldValue> values) {
    const std::string_view line = where.line;
    assert(values.size() == field_count(layout));
    std::size_t column = 0;
    std::size_t value = 0;
    for (const LayoutItem& item : layout) {
        const auto width = static_cast<std::size_t>(item.width);
        if (item.kind != LayoutItem::Kind::skip) {
            // Only the columns the line has; the missing ones are blanks.
            const std::string_view field = column < line.size() ? line.substr(column, width) : std::string_view{};
            FieldProblem problem;
            if (item.kind == LayoutItem::Kind::integer) {
                const IntegerFieldValue read = parse_integer_field(field);
                values[value++] = read.value;
                problem = read.problem;
            } else {
                const FixedFieldValue read = parse_fixed_field(field, item.decimals);
                values[value++] = read.value;
                problem = read.problem;
            }
            if (problem.error != FieldError::none) {
                // The offset is 0-based in the field and `column` 0-based in the line, so +1 gives
                // a 1-based column; grid_record's F(7,3) starts at index 11, so offset 2 reports
                // column 14.
                throw field_failure(where, static_cast<int>(column) + problem.offset + 1, problem.error);
            }
        }
        column += width;
    }
}

}  // namespace ozone
