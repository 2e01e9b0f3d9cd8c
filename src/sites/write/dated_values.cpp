// SPDX-License-Identifier: Apache-2.0
// Placing series rows on the calendar.
#include "sites/write/dated_values.h"

#include "series/calendar.h"

namespace ozone {

IsoDates::IsoDates(std::int32_t last_index) {
    text_.reserve(static_cast<std::size_t>(last_index) * date_length + 1);
    walk_calendar([&](std::int32_t year, std::int32_t month, std::int32_t day) {
        if (text_.size() >= static_cast<std::size_t>(last_index) * date_length) return false;
        text_ += iso_date(year, month, day);
        return true;
    });
}

}  // namespace ozone
