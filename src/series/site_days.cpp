// Warnings for grid days skipped because of their date.
#include "series/site_days.h"

#include <cstdio>
#include <string>

#include "text/failure.h"

namespace ozone {

// 48 bytes hold the dashes and three 32-bit integers of any value, so the date is never cut. The
// line ends with its own newline.
std::string skipped_day_warning(std::string_view file_name, const GridDate& date, std::string_view reason) {
    char date_text[48];
    std::snprintf(date_text, sizeof date_text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return program_name() + ": warning: " + std::string(file_name) + ": grid day dated " + date_text + " " + std::string(reason) + "\n";
}

// The warning goes to the console at once, not through a Warn that may keep it for later.
void warn_skipped_day(Console& console, std::string_view file_name, const GridDate& date, std::string_view reason) {
    console.report(skipped_day_warning(file_name, date, reason));
}

}  // namespace ozone
