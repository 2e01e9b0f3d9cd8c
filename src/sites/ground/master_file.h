// SPDX-License-Identifier: Apache-2.0
// The world ground archive's daily master file: fixed-width records of 29
// characters, one day of one instrument at one station a line.
#pragma once

#include <string>
#include <string_view>

#include "sites/ground/ground_record.h"

namespace ozone {

class MasterFileReader {
public:
    MasterFileReader(std::string file_name, TakeGroundRecord take) : file_name_(std::move(file_name)), take_(std::move(take)) {}

    // One line's content, without its line end; a blank line is passed over.
    // Throws RunFailure (status 4) at the line and column of a malformed record.
    void take_line(std::string_view line, long line_number) const;
    // Takes `line` when it is a record as the archive writes nearly all of them: 29
    // characters, digits and blanks where they may stand. False, having taken
    // nothing, for any other line, which take_line then reads the careful way.
    bool take_plain_record(std::string_view line) const;

private:
    std::string file_name_;
    TakeGroundRecord take_;
};

// Whether `line` begins as a master file record does: eleven digits (station, year,
// month, day); the reader checks the rest, a record whose trailing blanks were
// stripped included.
bool looks_like_master_record(std::string_view line);

}  // namespace ozone
