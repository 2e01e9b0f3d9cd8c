// SPDX-License-Identifier: Apache-2.0
// Rows of a CSV text (RFC 4180 quoting), each field with the place it comes from,
// and the text's lines, so that any byte of it can be shown in a diagnostic.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/failure.h"

namespace ozone {

class ListText;

// A place in a list kept beyond the reading of the list, for a diagnostic found
// later. The list's text is kept once for all its places, and a place is located
// in it only when shown: a list of many sites holds little per site.
class KeptPlace {
public:
    KeptPlace() = default;
    KeptPlace(std::shared_ptr<const ListText> list, std::size_t offset) : list_(std::move(list)), offset_(offset) {}

    std::string_view file_name() const;
    long line() const;
    RunFailure failure(std::string_view problem) const;

private:
    std::shared_ptr<const ListText> list_;
    std::size_t offset_ = 0;
};

// What the run is doing while a list's fault is found, as diagnostics say.
inline constexpr std::string_view reading_site_list = "reading the site list";

// The whole text of a list and where its lines start: all of a file, or some of its
// lines from line `first_line` on, read while `activity`.
class ListText {
public:
    ListText(std::string_view text, std::string_view file_name, std::string_view activity = reading_site_list, long first_line = 1);

    std::string_view text() const { return text_; }
    std::string_view file_name() const { return file_name_; }

    // Where byte `offset` stands: its line, and about 60 bytes of that line around
    // it ("..." where more is left out), with its true column: in characters when
    // the line is UTF-8 text, else in bytes, a byte order mark taking none.
    struct Location {
        long line;
        std::int64_t column;
        TextPosition shown;
    };
    Location locate(std::size_t offset) const;

    // A copy that keeps the text and the file name itself, for places kept after
    // the text it views is gone.
    std::shared_ptr<const ListText> kept() const;

    // The failure for `problem` at byte `offset` (status 4 unless given).
    RunFailure failure_at(std::size_t offset, std::string_view problem, int status = exit_status::bad_input) const;
    // The failure for a bad number whose fault is at byte `offset`.
    RunFailure number_failure_at(std::size_t offset, FieldError error) const;

private:
    struct Owned {
        std::string text;
        std::string file_name;
    };

    std::string_view text_;
    std::string_view file_name_;
    std::string_view activity_;
    long first_line_;
    std::vector<std::size_t> line_starts_;
    std::shared_ptr<const Owned> owned_;  // what the views reach, in a kept copy
};

struct CsvField {
    std::string text;
    bool quoted = false;
    std::size_t offset = 0;   // of the field's first byte (its opening quote) in the list
    std::string_view source;  // the field's bytes as written, without quotes or blanks around

    // The offset in the list of text[index]: doubled quotes count as one.
    std::size_t offset_of(std::size_t index) const;
};

using CsvRow = std::vector<CsvField>;

// The separator a list's header line uses most, outside quotes: ',' (also when it
// uses none), ';' or a tab, as spreadsheets of different locales export.
char header_separator(std::string_view text);

// Splits the list into rows of fields at `separator`. A quoted field may hold the
// separator, doubled quotes and line breaks; blanks around an unquoted field are
// dropped. Lines end in LF or
// CR LF; rows whose fields are all empty (blank lines, or ",,," as spreadsheets
// write) are passed over, and a UTF-8 byte order mark at the start is ignored.
// Throws RunFailure (status 4) for a quote inside an unquoted field, text after a
// closing quote, or a quoted field that never closes.
std::vector<CsvRow> parse_csv(const ListText& list, char separator = ',');

}  // namespace ozone
