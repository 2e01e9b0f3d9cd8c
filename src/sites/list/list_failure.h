// SPDX-License-Identifier: Apache-2.0
// The status of a site list that cannot be used, and what the run is doing then.
#pragma once

#include <string_view>

namespace ozone {

namespace exit_status {
inline constexpr int bad_site_list = 4;  // a site list that cannot be used
}  // namespace exit_status

inline constexpr std::string_view reading_site_list = "reading the site list";

}  // namespace ozone
