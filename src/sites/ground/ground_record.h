// SPDX-License-Identifier: Apache-2.0
// One ground measurement of total ozone, as any of the ground readers gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace ozone {

// How the instrument looked at the sky, where the format says so.
enum class Observation : std::uint8_t { direct_sun, other, unknown };

struct GroundRecord {
    // The station: its id, a number where the id is all digits ("007" and "7"
    // alike), else the text `station_code` (a GAW code such as "UCC"); a second id,
    // the extended CSV's GAW_ID, in `gaw_code`; or with a plain list that names its
    // stations, the name. Texts are valid during the call only.
    std::uint32_t station_number = 0;
    std::string_view station_code;
    std::string_view gaw_code;
    std::string_view station_name;
    bool by_name = false;
    std::int32_t year = 0;  // the station's own date, as written
    std::int32_t month = 0;
    std::int32_t day = 0;
    float o3 = 0.0f;  // Dobson units; 0 or below is no measurement
    Observation observation = Observation::unknown;
};

using TakeGroundRecord = std::function<void(const GroundRecord&)>;

}  // namespace ozone
