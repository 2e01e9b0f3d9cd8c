// SPDX-License-Identifier: Apache-2.0
// A statistic as a CSV field: the shortest decimal that reads back exactly.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace ozone {

// A comma and `value`; the comma alone, an empty field, for NaN or an infinity.
inline void append_csv_number(std::string& line, double value) {
    char text[32];
    line += ',';
    if (!std::isfinite(value)) return;
    line.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace ozone
