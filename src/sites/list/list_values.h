// SPDX-License-Identifier: Apache-2.0
// The site list's numbers as typed: coordinates read as the dialog reads them,
// decimal commas where the separator allows them, longitudes counted to 360.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/csv_rows.h"

namespace ozone {

// A value of a list whose fields ';' or a tab separate, written with a decimal comma
// ("975,5", "-0,25"), with a point instead; any other value as it stands.
std::string with_decimal_point(const std::string& value, char separator);

// A coordinate's number with a decimal comma read as a point, where `decimal_comma`.
std::string with_decimal_point(std::string_view number, bool decimal_comma);

// The coordinate as the dialog reads one value; throws RunFailure at the field.
float read_coordinate(const CsvField& field, const char* what, const ListText& list, bool decimal_comma);

// The coordinate as typed, in double precision (60.14, where `read` is 60.139999).
double typed_value(const CsvField& field, float read, bool decimal_comma);

// A longitude counted from 0 to 360 east, above 180, as the same place west.
struct WestLongitude {
    float value;
    double typed;
};
std::optional<WestLongitude> counted_west(const CsvField& field, bool decimal_comma);

// The shortest decimal that reads back as `value`.
std::string shortest_text(double value);

}  // namespace ozone
