// SPDX-License-Identifier: Apache-2.0
// One ground measurement of total ozone, as any of the ground readers gives it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ozone {

// How the instrument looked at the sky, where the format says so: at the sun, at the
// zenith sky, some other way (the moon, or a day's values of several ways), or unsaid.
enum class Observation : std::uint8_t { direct_sun, zenith_sky, other, unknown };

// The kind of instrument that measured a value, where the form says it: values of
// different kinds are never averaged together.
enum class Instrument : std::uint8_t { unknown, dobson, brewer, filter, other };
inline constexpr std::size_t instrument_count = 5;
// Each kind's name, as outputs name it: "" for values whose kind no file says.
inline constexpr std::array<std::string_view, instrument_count> instrument_names = {"", "dobson", "brewer", "filter", "other"};
inline std::string_view instrument_name(Instrument instrument) { return instrument_names[static_cast<std::size_t>(instrument)]; }

// The kind an instrument's name says (Dobson, Brewer, Filter, in any case): unknown
// for no name, other for any other name.
Instrument instrument_named(std::string_view name);
// The kind the master file's instrument type code says: 3 and 4 (Japanese) Dobson,
// 1 Brewer, 9 filter; no code (blank or 0) unknown; any other code other.
Instrument instrument_coded(std::int32_t code);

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
    Instrument instrument = Instrument::unknown;
};

using TakeGroundRecord = std::function<void(const GroundRecord&)>;

}  // namespace ozone
