// SPDX-License-Identifier: Apache-2.0
// The five files of a run, opened in their fixed order and closed together.
#pragma once

#include "io/console.h"
#include "io/text_file.h"

namespace ozone {

namespace file_names {
inline constexpr const char* site_record = "latit_longit.txt";
inline constexpr const char* series = "timeseries.txt";
}  // namespace file_names

// Members are opened in declaration order: the three grid files, then the two
// output files. A file that cannot be created throws from the constructor.
struct RunFiles {
    RunFiles();

    // A warning through `console` for each grid file that was missing and is now
    // created empty: the series holds no data from it.
    void report_created_grid_files(Console& console) const;

    // Flushes and cuts both output files; throws on a write failure.
    void close();
    // The same after a failure has ended the run: further failures change nothing.
    void close_after_failure() noexcept;

    InputFile model;
    InputFile first_satellite;
    InputFile second_satellite;
    OutputFile site_record;
    OutputFile series;
};

}  // namespace ozone
