// SPDX-License-Identifier: Apache-2.0
// Ground data from anywhere else: a CSV with the columns id (or the station's name),
// date (ISO) and o3 (Dobson units), in any order and letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sites/ground/ground_record.h"

namespace ozone {

// Reads the plain CSV line by line, row by row, in memory that does not grow with
// the file: the first row with anything in it is the header, whose separator (',',
// ';' or a tab, with decimal commas) the rows use, as in the site list.
class PlainGroundCsvReader {
public:
    // Where the columns the reader needs stand in a row.
    struct Columns {
        int station = -1;
        bool by_name = false;
        int date = -1;
        int o3 = -1;
        int instrument = -1;  // optional
    };

    PlainGroundCsvReader(std::string file_name, TakeGroundRecord take) : file_name_(std::move(file_name)), take_(std::move(take)) {}

    // One line's content, without its line end; a quoted field that holds line breaks
    // takes its row's further lines. Throws RunFailure (status 4, 8 for a number
    // beyond single precision) at the line and column of a fault.
    void take_line(std::string_view line, long line_number);
    // After the last line: throws for a row whose quoted field never closed.
    void finish() const;
    bool has_header() const { return columns_.has_value(); }

private:
    void take_row(std::string_view text, long first_line);

    std::string file_name_;
    TakeGroundRecord take_;
    std::optional<Columns> columns_;
    char separator_ = ',';  // the header's: ',', ';' or a tab
    std::string pending_;   // the lines of a row whose quoted field is still open
    long pending_first_line_ = 0;
};

// Whether the first line of `text` names the plain CSV's columns.
bool looks_like_plain_ground_csv(std::string_view text);

}  // namespace ozone
