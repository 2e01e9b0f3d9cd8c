// SPDX-License-Identifier: Apache-2.0
// The fields the ground formats share: a station's number, an ISO date, an amount of
// ozone, each read or refused at its line and column.
#pragma once

#include <cstdint>
#include <string_view>

#include "sites/ground/ground_record.h"
#include "text/failure.h"

namespace ozone {

// What the run is doing while a ground file's fault is found, as diagnostics say.
inline constexpr std::string_view reading_ground_data = "reading the ground data";

// A field of `line` (line `where`), starting at 0-based `offset`.
struct GroundField {
    const TextPosition& where;
    std::string_view text;
    std::size_t offset;

    // A failure at the field's first character, or `index` characters into it.
    RunFailure failure(std::string_view problem, std::size_t index = 0) const;
};

// A station's id, blanks around it allowed: all digits, its number ("007" is 7);
// else any text, a code such as "UCC", which `code` gets.
std::uint32_t station_id(const GroundField& field, std::string_view& code);
// "YYYY-MM-DD", a day of the calendar; sets the record's date.
void iso_date(const GroundField& field, GroundRecord& record);
// A date as YYYY-MM-DD, YYYYMMDD or DD.MM.YYYY, a day of the calendar; sets the
// record's date.
void any_date(const GroundField& field, GroundRecord& record);
// A number of Dobson units, blanks around it allowed; empty is no measurement (0).
float ozone_amount(const GroundField& field);

}  // namespace ozone
