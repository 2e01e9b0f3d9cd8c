// Failures of the site list: the file, line and column, and what is wrong there.
#pragma once

#include <string_view>

#include "text/failure.h"

namespace ozone {

namespace exit_status {
inline constexpr int bad_site_list = 4;  // a site list that cannot be used
}  // namespace exit_status

inline constexpr std::string_view reading_site_list = "reading the site list";

inline RunFailure list_failure(std::string_view file_name, long line, int column, std::string_view line_text, std::string_view problem) {
    return located_failure(exit_status::bad_site_list, {file_name, line, line_text, reading_site_list}, column, problem);
}

}  // namespace ozone
