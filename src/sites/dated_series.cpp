// Placing series rows on the calendar.
#include "sites/dated_series.h"

#include <cstdio>

#include "series/calendar.h"
#include "sites/file_days.h"

namespace ozone {

// Converts the row's year and day of year to a day index with day_index, and gives no index where
// it falls outside 1 to last_dated_day_index.
std::optional<std::int32_t> dated_index(const SeriesRow& row) {
    const std::int32_t index = day_index(row.year, row.jul);
    if (index < 1 || index > last_dated_day_index) return std::nullopt;
    return index;
}

// Builds one string of consecutive dates from 1950-01-01, each date_length characters, so a day's
// date stands at a fixed offset; the year loop has no bound and ends only through the return once
// last_index dates fill the text.
IsoDates::IsoDates(std::int32_t last_index) {
    text_.reserve(static_cast<std::size_t>(last_index) * date_length + 1);
    for (std::int32_t year = 1950;; ++year) {
        for (std::int32_t month = 1; month <= 12; ++month) {
            for (std::int32_t day = 1; day <= month_length(year, month); ++day) {
                if (text_.size() >= static_cast<std::size_t>(last_index) * date_length) return;
                char date[48];
                std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
                text_.append(date, date_length);
            }
        }
    }
}

// Each column gets time_count slots of its fill value, so days that place never writes read as
// fill.
void DatedValues::reset(std::int32_t time_count) {
    const auto count = static_cast<std::size_t>(time_count);
    o3_inter.assign(count, fill_o3_inter);
    o3_grid.assign(count, fill_o3_grid);
    source.assign(count, fill_source);
}

void DatedValues::place(const SeriesRow& row) {
    const std::optional<std::int32_t> index = dated_index(row);
    // Rows dated beyond the size set by the last reset are dropped; index 1 goes to slot 0.
    if (!index || static_cast<std::size_t>(*index) > source.size()) return;
    const auto at = static_cast<std::size_t>(*index - 1);
    // A missing ozone value is stored as the column's fill value rather than as read.
    o3_inter[at] = is_missing_ozone(row.o3_inter) ? fill_o3_inter : row.o3_inter;
    o3_grid[at] = is_missing_ozone(row.o3_grid) ? fill_o3_grid : static_cast<std::int16_t>(row.o3_grid);
    source[at] = static_cast<std::int8_t>(row.index);
}

}  // namespace ozone
