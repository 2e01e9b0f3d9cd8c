// SPDX-License-Identifier: Apache-2.0
// Opening and closing the five files of a run.
#include "run/run_files.h"

#include <array>
#include <utility>

#include "series/grid_files.h"

namespace ozone {

RunFiles::RunFiles()
    : model(model_file.name, model_file.activity),
      first_satellite(first_satellite_file.name, first_satellite_file.activity),
      second_satellite(second_satellite_file.name, second_satellite_file.activity),
      site_record(file_names::site_record),
      series(file_names::series) {
    // An output reached by another of the five names (a hard or symbolic link) would
    // overwrite what the run reads or writes there: it is not written at all.
    const std::array<std::pair<const std::string*, std::optional<FileIdentity>>, 5> files = {{
        {&model.name(), model.identity()},
        {&first_satellite.name(), first_satellite.identity()},
        {&second_satellite.name(), second_satellite.identity()},
        {&site_record.name(), site_record.identity()},
        {&series.name(), series.identity()},
    }};
    for (OutputFile* output : {&site_record, &series}) {
        const std::optional<FileIdentity> identity = output->identity();
        for (const auto& [name, other] : files) {
            if (!identity || !other || *name == output->name() || *other != *identity) continue;
            output->refuse_writing(same_file_failure(output->name(), *name, "nothing written to it"));
            break;
        }
    }
    // Held from here, through the dialog: another program finds them locked.
    site_record.lock_now();
    series.lock_now();
}

void RunFiles::report_created_grid_files(Console& console) const {
    for (const InputFile* grid : {&model, &first_satellite, &second_satellite}) {
        if (!grid->created()) continue;
        console.report(warning_line(grid->name() + " was missing and is created empty; the series holds no data from it"));
    }
}

void RunFiles::close() {
    site_record.close();
    series.close();
}

void RunFiles::close_after_failure() noexcept {
    for (OutputFile* file : {&site_record, &series}) {
        try {
            file->close();
        } catch (const RunFailure&) {
            // The run already ends with the first failure's status and diagnostic.
        }
    }
}

}  // namespace ozone
