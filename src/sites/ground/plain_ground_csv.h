// SPDX-License-Identifier: Apache-2.0
// Ground data from anywhere else: a CSV with the columns id (or the station's name),
// date (ISO) and o3 (Dobson units), in any order and letter case.
#pragma once

#include <string_view>

#include "sites/ground/ground_record.h"

namespace ozone {

// Reads the plain CSV `text` of the file `file_name`, handing each row to `take`.
// Throws RunFailure (status 4, 8 for a number beyond single precision) at the line
// and column of a fault.
void read_plain_ground_csv(std::string_view text, std::string_view file_name, const TakeGroundRecord& take);

// Whether the first line of `text` names the plain CSV's columns.
bool looks_like_plain_ground_csv(std::string_view text);

}  // namespace ozone
