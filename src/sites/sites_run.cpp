// SPDX-License-Identifier: Apache-2.0
// The phases of a many-sites run: list, grid files, outputs, series, commit.
#include "sites/sites_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <new>

#include "io/progress_line.h"
#include "io/resolved_path.h"
#include "io/system.h"
#include "io/termination_watch.h"
#include "io/write_all.h"
#include "sites/build/ordered_work.h"
#include "sites/build/site_series_builder.h"
#include "sites/list/list_file.h"
#include "sites/options.h"
#include "sites/read/grid_inputs.h"
#include "sites/write/csv_output.h"
#include "sites/write/netcdf_loader.h"
#include "sites/write/netcdf_output.h"
#include "sites/write/output_places.h"
#include "sites/write/pending_outputs.h"
#include "sites/write/station_columns.h"
#include "sites/write/text_output.h"
#include "text/failure.h"

namespace ozone {
namespace {

void report(const std::string& message) { write_all(STDERR_FILENO, message); }

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return time;
}

// What the run did, every path resolved, for the NetCDF history: the file says where
// its data came from after it is moved.
std::string history_line(const std::string& time, const SitesOptions& options) {
    std::string line = time + ": ozone_sites -C " + resolved_path(options.input);
    if (options.text) line += " --text " + resolved_path(*options.text);
    if (options.netcdf) line += " --netcdf " + resolved_path(*options.netcdf);
    if (options.csv) line += " --csv " + (*options.csv == "-" ? std::string("-") : resolved_path(*options.csv));
    if (options.strict) line += " --strict";
    return line + " " + (options.sites == "-" ? std::string("-") : resolved_path(options.sites));
}

class SitesRun {
public:
    explicit SitesRun(const SitesOptions& options) : options_(options), progress_(!options.quiet) {}

    void run() {
        sites_ = read_site_list_file(options_.sites, {.file_names = options_.text.has_value(), .strict = options_.strict}, &other_columns_);
        for (const std::string& warning : outside_grid_warnings(sites_)) report(warning);
        inputs_ = std::make_unique<GridInputs>(options_.input);
        check_no_clash(run_files());
        reserve_outputs();
        const SitePoints points = site_points();
        const GridDays days = inputs_->read(points, options_.netcdf || options_.csv, progress_);
        write_sites(points, days);
        outputs_.commit();
    }

    // After any failure: no temporary file stays behind.
    void discard() {
        outputs_.discard();
        progress_.clear();
    }

    // Whether a termination signal is ending the run: a failure seen meanwhile is its
    // echo, and the signal's own message and ending follow.
    bool stopped_by_signal() const { return stopped_by_signal_.load(); }

private:
    // Every file the run reads or writes, for the check that no output replaces an
    // input or another output.
    std::vector<RunFile> run_files() const {
        std::vector<RunFile> files;
        if (options_.sites != "-") {
            files.push_back(run_file("the site list " + options_.sites, options_.sites, false));
        } else if (struct stat info; sys::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
            files.push_back({"the site list on standard input", std::nullopt, identity_of(STDIN_FILENO), false});
        }
        for (const GridInput& grid : inputs_->files()) files.push_back(run_file("the grid file " + grid.path, grid.path, false));
        if (options_.csv && *options_.csv != "-") files.push_back(run_file("the CSV output " + *options_.csv, *options_.csv, true));
        if (options_.netcdf) files.push_back(run_file("the NetCDF output " + *options_.netcdf, *options_.netcdf, true));
        if (options_.text) {
            for (const ListedSite& site : sites_) {
                const std::string path = *options_.text + "/" + site.name + ".txt";
                files.push_back(run_file("the text series " + path, path, true));
            }
        }
        return files;
    }

    // Every output gets its temporary place before any grid file is read.
    void reserve_outputs() {
        if (options_.text) writers_.push_back(std::make_unique<TextOutput>(outputs_, *options_.text, sites_));
        if (options_.netcdf) {
            std::vector<std::string> warnings;
            const std::string now = utc_now();
            NetcdfDescription description{0,
                                          history_line(now, options_),
                                          inputs_->description(),
                                          now,
                                          std::string("ozone_sites ") + OZONE_VERSION,
                                          "",
                                          "",
                                          station_columns(other_columns_, warnings)};
            for (const std::string& warning : warnings) report(warning);
            writers_.push_back(std::make_unique<NetcdfOutput>(outputs_.add_file(*options_.netcdf), *netcdf_module(), sites_, std::move(description)));
        }
        if (options_.csv) writers_.push_back(std::make_unique<CsvOutput>(outputs_.add_file(*options_.csv)));
    }

    // The grid points any site reads.
    SitePoints site_points() const {
        std::vector<GridPoint> used;
        for (const ListedSite& site : sites_) used.insert(used.end(), site.estimator.points_used().begin(), site.estimator.points_used().end());
        return SitePoints(used);
    }

    // Builds each site's rows once on a worker, hands them to every output there, and
    // delivers the outputs' pieces in list order.
    void write_sites(const SitePoints& points, const GridDays& days) {
        for (const auto& writer : writers_) writer->begin({dated_time_count(days)});
        using Pieces = std::vector<std::unique_ptr<SitePiece>>;
        auto make_worker = [&] {
            return [&, builder = SiteSeriesBuilder(points, days), rows = std::vector<SeriesRow>()](std::size_t i, Pieces& pieces) mutable {
                if (pieces.empty()) {
                    for (const auto& writer : writers_) pieces.push_back(writer->make_piece());
                }
                rows.clear();
                builder.build(sites_[i], [&](const SeriesRow& row) { rows.push_back(row); });
                for (std::size_t w = 0; w < writers_.size(); ++w) writers_[w]->take(i, sites_[i], rows, *pieces[w]);
            };
        };
        auto deliver = [&](std::size_t i, Pieces& pieces) {
            for (std::size_t w = 0; w < writers_.size(); ++w) writers_[w]->deliver(i, *pieces[w]);
            progress_.show(program_name() + ": " + std::to_string(i + 1) + " of " + std::to_string(sites_.size()) + " sites written",
                           i + 1 == sites_.size());
        };
        run_in_order<Pieces>(sites_.size(), options_.jobs, make_worker, deliver);
        for (const auto& writer : writers_) writer->finish();
        progress_.clear();
    }

    const SitesOptions& options_;
    ProgressLine progress_;
    PendingOutputs outputs_;
    std::atomic<bool> stopped_by_signal_ = false;
    TerminationWatch watch_{[this] {
        stopped_by_signal_ = true;
        progress_.clear();
        return std::string(outputs_.discard() ? "every output was written" : "no output written");
    }};
    std::vector<ListedSite> sites_;
    std::vector<ListColumn> other_columns_;
    std::unique_ptr<GridInputs> inputs_;
    std::vector<std::unique_ptr<SiteOutput>> writers_;
};

}  // namespace

int run_sites(const std::vector<std::string>& arguments) {
    SitesOptions options;
    try {
        options = parse_sites_options(arguments);
    } catch (const UsageError& error) {
        report("ozone_sites: " + error.message + "\n" + sites_usage);
        return exit_status::usage;
    }
    if (options.help) {
        std::fputs(sites_usage, stdout);
        if (netcdf_module() == nullptr) std::fputs(("\n--netcdf is not available: " + netcdf_module_problem() + ".\n").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("ozone_sites %s\n", OZONE_VERSION);
        return 0;
    }
    if (options.netcdf && netcdf_module() == nullptr) {
        report("ozone_sites: --netcdf is not available: " + netcdf_module_problem() + "\n");
        return exit_status::usage;
    }
    if (options.netcdf) {
        // The NetCDF file is built whole and then written: it needs a file it can seek
        // in, not a stream.
        struct stat info;
        if (*options.netcdf == "-" || (sys::stat(options.netcdf->c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
            report("ozone_sites: --netcdf needs a regular file, not " + (*options.netcdf == "-" ? std::string("standard output") : *options.netcdf) +
                   " (a FIFO or a device cannot take it)\n" + sites_usage);
            return exit_status::usage;
        }
    }

    SitesRun run(options);
    // A failure while a signal ends the run is the signal's doing: the signal's thread
    // reports and ends the process.
    const auto fail = [&](const std::string& diagnostic, int status) {
        run.discard();
        while (run.stopped_by_signal()) sys::pause();
        report(diagnostic);
        return status;
    };
    try {
        run.run();
        return exit_status::success;
    } catch (const RunFailure& failure) {
        return fail(failure.diagnostic, failure.status);
    } catch (const std::bad_alloc&) {
        return fail("ozone_sites: out of memory; nothing written\n", exit_status::file_failure);
    } catch (const std::exception& error) {
        return fail(program_name() + ": " + error.what() + "; nothing written\n", exit_status::file_failure);
    }
}

}  // namespace ozone
