// SPDX-License-Identifier: Apache-2.0
// What counts as data among ozone values. The grid files mark a point without data
// by a value below 100, and three rules read that mark, each with its own boundary.
#pragma once

#include <cstdint>

namespace ozone {

// An interpolation corner counts when it is at least 100: a raw 100 is a corner.
inline constexpr float corner_threshold = 100.0f;

// A series value counts as data when strictly above 100: exactly 100 is not data,
// and the merge and the appended days show it as missing.
inline constexpr float series_data_threshold = 100.0f;
inline constexpr std::int32_t series_data_threshold_grid = 100;

// The dated outputs (NetCDF, CSV) show a value below 100 as missing, the series'
// markers -99.9 and -99 included; a written 0.0 (a nearest point without data) too.
inline constexpr float dated_data_threshold = 100.0f;
inline constexpr std::int32_t dated_data_threshold_grid = 100;
inline bool is_missing_ozone(float value) { return !(value >= dated_data_threshold); }
inline bool is_missing_ozone(std::int32_t value) { return value < dated_data_threshold_grid; }

}  // namespace ozone
