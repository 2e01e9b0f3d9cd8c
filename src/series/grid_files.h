// SPDX-License-Identifier: Apache-2.0
// The three grid files: their fixed names, what each is used for, and what the run
// is doing while it reads each, as diagnostics say.
#pragma once

#include <array>

#include "series/day_placement.h"

namespace ozone {

struct GridFileKind {
    const char* name;
    const char* activity;
    FileRole role;
};

inline constexpr GridFileKind model_file = {"kavrin4_new.txt", "loading the model file", FileRole::day_tables};
inline constexpr GridFileKind first_satellite_file = {"niwa_new.txt", "loading the first satellite file", FileRole::day_tables};
inline constexpr GridFileKind second_satellite_file = {"omi_new.txt", "reading the second satellite file", FileRole::appended};

// In the order the files are read.
inline constexpr std::array<GridFileKind, 3> grid_files = {model_file, first_satellite_file, second_satellite_file};

}  // namespace ozone
