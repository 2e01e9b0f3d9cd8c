// SPDX-License-Identifier: Apache-2.0
// Placing series rows on the calendar.
#include "sites/write/dated_values.h"

#include <algorithm>

#include "series/calendar.h"

namespace ozone {

IsoDates::IsoDates(std::int32_t last_index) {
    // A zero or negative last_index leaves the text empty, while 3 gives 30 characters: one date
    // per day index, with index 1 at offset 0, as of() reads it.
    text_.resize(static_cast<std::size_t>(std::max(last_index, 0)) * date_length);
    std::size_t at = 0;
    walk_calendar([&](std::int32_t year, std::int32_t month, std::int32_t day) {
        // The callback answers false once the text is full, when every index up to last_index has
        // its date.
        if (at == text_.size()) return false;
        write_iso_date(text_.data() + at, year, month, day);
        at += date_length;
        return true;
    });
}

}  // namespace ozone
