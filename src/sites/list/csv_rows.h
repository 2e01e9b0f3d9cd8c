// Rows of a CSV text (RFC 4180 quoting), each field with the place it starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ozone {

struct CsvField {
    std::string text;
    bool quoted = false;
    long line = 0;               // 1-based line where the field starts
    int column = 0;              // 1-based byte column where the field starts
    std::string_view line_text;  // that line's content, for diagnostics
};

using CsvRow = std::vector<CsvField>;

// Splits `text` into rows of fields. A quoted field may hold commas, doubled quotes
// and line breaks; blanks around an unquoted field are dropped. Lines end in LF or
// CR LF, blank lines are passed over and a UTF-8 byte order mark at the start is
// ignored. Throws RunFailure (status 4) for a quote inside an unquoted field, text
// after a closing quote, or a quoted field that never closes.
std::vector<CsvRow> parse_csv(std::string_view text, std::string_view file_name);

}  // namespace ozone
