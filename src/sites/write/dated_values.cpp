// Placing series rows on the calendar.
#include "sites/write/dated_values.h"

#include "series/calendar.h"

namespace ozone {

IsoDates::IsoDates(std::int32_t last_index) {
    text_.reserve(static_cast<std::size_t>(last_index) * date_length + 1);
    for (std::int32_t year = 1950;; ++year) {
        for (std::int32_t month = 1; month <= 12; ++month) {
            for (std::int32_t day = 1; day <= month_length(year, month); ++day) {
                if (text_.size() >= static_cast<std::size_t>(last_index) * date_length) return;
                text_ += iso_date(year, month, day);
            }
        }
    }
}

void DatedValues::reset(std::int32_t time_count) {
    const auto count = static_cast<std::size_t>(time_count);
    o3_inter.assign(count, fill_o3_inter);
    o3_grid.assign(count, fill_o3_grid);
    source.assign(count, fill_source);
}

}  // namespace ozone
