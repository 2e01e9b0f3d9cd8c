// SPDX-License-Identifier: Apache-2.0
// The run phases, in their fixed order.
#include "run/phases.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "io/system.h"
#include "series/day_tables.h"
#include "series/series_file.h"

namespace ozone {
namespace {

SiteEstimator located(const Site& site) {
    const std::optional<SiteEstimator> estimator = locate_site(site.lat, site.lon);
    if (!estimator) {
        throw run_failure(exit_status::site_without_grid_point, "the site (" + std::to_string(site.lat) + ", " + std::to_string(site.lon) + ") has " +
                                                                    no_grid_point_problem + "; nothing written to " + file_names::series);
    }
    return *estimator;
}

// One grid file read on its own thread: its warnings and its failure are kept, to
// be told in file order once every file is read.
struct FileReading {
    std::vector<std::string> warnings;
    std::exception_ptr failure;
    std::unique_ptr<GridDay> buffer = std::make_unique<GridDay>();

    Warn warn() {
        return [this](const std::string& line) { warnings.push_back(line); };
    }
    template <typename Read>
    void run(Read read) noexcept {
        try {
            read();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Tells the warnings, then the failure, as a sequential reading would have.
    void tell(Console& console) const {
        for (const std::string& line : warnings) console.report(line);
        if (failure) std::rethrow_exception(failure);
    }
};

}  // namespace

void run_phases(const Site& site, RunFiles& files, Console& console) {
    const auto tables = std::make_unique<DayTables>();
    init_tables(*tables);
    const SiteEstimator estimator = located(site);
    // The model and the first satellite, the large files, are read at the same time,
    // the satellite on a thread of its own (or after the model, when no thread can
    // start), the model in two halves at once; what each says is told in file order
    // once both are read.
    std::array<FileReading, 2> readings;
    const auto read_satellite = [&] {
        readings[1].run([&] {
            load_source(files.first_satellite, estimator, tables->sat, *readings[1].buffer, readings[1].warn());
            files.first_satellite.check_unchanged();
        });
    };
    std::optional<std::thread> satellite_reader;
    try {
        satellite_reader.emplace(sys::start_thread(read_satellite));
    } catch (const std::system_error&) {
        // It is read on this thread, after the model.
    }
    readings[0].run([&] {
        load_source_in_halves(files.model, estimator, tables->model, *readings[0].buffer, readings[0].warn());
        files.model.check_unchanged();
    });
    if (satellite_reader) {
        satellite_reader->join();
    } else {
        read_satellite();
    }
    for (const FileReading& reading : readings) reading.tell(console);
    write_series(files.series, *tables);
    // The second satellite's days are appended as they are read.
    append_late_satellite(files.series, files.second_satellite, estimator, *readings[0].buffer,
                          [&](const std::string& line) { console.report(line); });
    files.second_satellite.check_unchanged();
    files.series.flush();
}

}  // namespace ozone
