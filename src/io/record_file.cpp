// SPDX-License-Identifier: Apache-2.0
// Records and text lines through the files and the console.
#include "io/record_file.h"

#include "text/record.h"

namespace ozone {

// Formats the values by the layout and writes the result as one whole line through write_line,
// with nothing added in front, unlike a text line.
void write_record(OutputFile& file, Layout layout, std::span<const FieldValue> values) { file.write_line(format_record(layout, values)); }

bool read_record(InputFile& file, Layout layout, std::span<FieldValue> values) {
    const std::optional<std::string_view> line = file.next_line();
    // False only when next_line yields no line; otherwise `values` is filled by parse_record,
    // whose failures pass through to the caller.
    if (!line) return false;
    parse_record(file.position(*line), layout, values);
    return true;
}

void write_text_line(OutputFile& file, std::string_view text) {
    // A file line starts with one blank before the text, so "abc" is written as " abc"; the
    // console overload below adds nothing.
    std::string line = " ";
    line.append(text);
    file.write_line(line);
}

void write_text_line(Console& console, std::string_view text) { console.show_line(text); }

}  // namespace ozone
