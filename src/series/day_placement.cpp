// SPDX-License-Identifier: Apache-2.0
// The warnings for grid days that cannot be placed, or not on their own date.
#include "series/day_placement.h"

#include "text/failure.h"

namespace ozone {

std::string skipped_day_warning(std::string_view file_name, const GridDate& date, std::string_view reason) {
    return warning_line(std::string(file_name) + ": grid day dated " + iso_date(date.year, date.month, date.day) + " " + std::string(reason));
}

std::string moved_day_reason(std::int32_t index) {
    return "is not a date of the calendar; its values stand on " + iso_date_of_index(index) + ", where the day count puts them";
}

std::string no_grid_day_warning(std::string_view file_name) {
    return warning_line(std::string(file_name) + " holds no grid day; the series holds no data from it");
}

}  // namespace ozone
