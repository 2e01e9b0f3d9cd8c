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

// The second satellite is read beside the other files when it is a regular file of
// at most this size: its estimated days then take a few hundred kilobytes at most
// while they wait. A larger one, or a pipe, is read as its days are appended.
constexpr std::uint64_t late_satellite_beside_at_most = 64 << 20;

// The three grid files' days and what each says, read at the same time.
struct GridReadings {
    std::array<FileReading, 3> files;
    std::vector<SiteDay> late_days;  // the second satellite's, when read with the others
    bool late_read = false;
};

// The grid files are read at the same time, on two threads that share the work: this
// one reads the model's first part; the other the first satellite, the second
// satellite when it is small, then the model's second part, the parts divided so that
// each thread reads about half of all. (Three threads on two cores, one for each half
// of the model and one for the satellite, were placed unevenly and waited on the
// last.) Without a second thread the files are read one after another.
void read_grid_files(RunFiles& files, const SiteEstimator& estimator, DayTables& tables, GridReadings& readings) {
    const auto read_satellite = [&] {
        readings.files[1].run([&] {
            load_source(files.first_satellite, estimator, tables.sat, *readings.files[1].buffer, readings.files[1].warn());
            files.first_satellite.check_unchanged();
        });
    };
    const auto read_late_satellite = [&] {
        readings.late_read = true;
        readings.files[2].run([&] {
            for_each_site_day(files.second_satellite, FileRole::appended, estimator, *readings.files[2].buffer, readings.files[2].warn(),
                              [&](const SiteDay& day) { readings.late_days.push_back(day); });
            files.second_satellite.check_unchanged();
        });
    };
    const std::optional<std::uint64_t> model_size = files.model.size_at_opening();
    const std::optional<std::uint64_t> satellite_size = files.first_satellite.size_at_opening();
    const std::optional<std::uint64_t> late_size = files.second_satellite.size_at_opening();
    const bool late_beside = late_size && *late_size <= late_satellite_beside_at_most;
    const std::uint64_t share = model_size && satellite_size ? (*model_size + *satellite_size + (late_beside ? *late_size : 0)) / 2 : 0;
    FileReading& model = readings.files[0];
    if (model_size && *model_size >= grid_split_size && share > 0 && share < *model_size) {
        const auto read_satellites = [&] {
            read_satellite();
            if (late_beside) read_late_satellite();
        };
        model.run([&] {
            load_source_in_parts(files.model, estimator, tables.model, *model.buffer, model.warn(),
                                 {.first_part = share, .before_second = read_satellites});
            files.model.check_unchanged();
        });
        return;
    }
    // A small model, a satellite as large as the model, or a pipe: the model and the
    // first satellite each on a thread.
    std::optional<std::thread> satellite_reader;
    try {
        satellite_reader.emplace(sys::start_thread(read_satellite));
    } catch (const std::system_error&) {
        // It is read on this thread, after the model.
    }
    model.run([&] {
        load_source_in_halves(files.model, estimator, tables.model, *model.buffer, model.warn());
        files.model.check_unchanged();
    });
    if (satellite_reader) {
        satellite_reader->join();
    } else {
        read_satellite();
    }
}

}  // namespace

void run_phases(const Site& site, RunFiles& files, Console& console) {
    const auto tables = std::make_unique<DayTables>();
    init_tables(*tables);
    const SiteEstimator estimator = located(site);
    // What each file says is told in file order once all are read; the second
    // satellite's days, when read with the others, wait until the series is written.
    GridReadings readings;
    read_grid_files(files, estimator, *tables, readings);
    readings.files[0].tell(console);
    readings.files[1].tell(console);
    write_series(files.series, *tables);
    if (readings.late_read) {
        // Its days read before any failure are appended, then what it says is told.
        for (const SiteDay& day : readings.late_days) write_series_row(files.series, late_satellite_row(day));
        readings.files[2].tell(console);
    } else {
        // The second satellite's days are appended as they are read.
        append_late_satellite(files.series, files.second_satellite, estimator, *readings.files[0].buffer,
                              [&](const std::string& line) { console.report(line); });
        files.second_satellite.check_unchanged();
    }
    files.series.flush();
}

}  // namespace ozone
