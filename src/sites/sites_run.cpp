// SPDX-License-Identifier: Apache-2.0
// The phases of a many-sites run: list, grid files, outputs, series, commit.
#include "sites/sites_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "io/progress_line.h"
#include "io/standard_streams.h"
#include "io/system.h"
#include "io/termination_watch.h"
#include "sites/assemble/freed_aside.h"
#include "sites/assemble/series_span.h"
#include "sites/command_answers.h"
#include "sites/commit/output_places.h"
#include "sites/commit/pending_outputs.h"
#include "sites/ground/ground_data.h"
#include "sites/ground/ground_files.h"
#include "sites/list/list_file.h"
#include "sites/netcdf/netcdf_loader.h"
#include "sites/options.h"
#include "sites/read/grid_inputs.h"
#include "sites/site_outputs.h"
#include "sites/site_writing.h"
#include "text/failure.h"

namespace ozone {
namespace {

class SitesRun {
public:
    explicit SitesRun(const SitesOptions& options) : options_(options), progress_(!options.quiet) {}

    void run() {
        read_list();
        inputs_.emplace(options_.input);
        read_ground_data();
        outputs_ = site_outputs(options_, sites_, other_columns_, inputs_->description(), ground_ ? &*ground_ : nullptr);
        check_no_clash(run_files(), [this](const std::string& folder) { return pending_.folds_case(folder); });
        for (const auto& output : outputs_) output->reserve(pending_);
        const SitePoints points = points_read_by(sites_);
        GridDays days = inputs_->read(points, progress_);
        write_sites(points, days);
        // Freeing the store's pages takes tens of milliseconds: done meanwhile, as the
        // outputs' last writes and the commit wait for the disk.
        const FreedAside<GridDays> store(std::move(days));
        for (const auto& output : outputs_) output->finish();
        progress_.clear();
        pending_.commit();
    }

    // The line that ends a successful run: what was written, for how many sites,
    // and how many of them have ground data.
    std::string summary() const {
        std::string written;
        for (std::size_t i = 0; i < outputs_.size(); ++i)
            written += (i == 0 ? "" : i + 1 == outputs_.size() ? " and " : ", ") + outputs_[i]->written();
        std::string line = "wrote " + written + " for " + std::to_string(sites_.size()) + (sites_.size() == 1 ? " site" : " sites");
        if (ground_) line += ", " + std::to_string(ground_->sites_with_data()) + " of them with ground data";
        return diagnostic_line(line);
    }

    // After any failure: no temporary file stays behind.
    void discard() {
        pending_.discard();
        progress_.clear();
    }

    // Whether a termination signal is ending the run: a failure seen meanwhile is its
    // echo, and the signal's own message and ending follow.
    bool stopped_by_signal() const { return stopped_by_signal_.load(); }

private:
    // The sites, and the list's other columns, with the warnings the list calls for.
    void read_list() {
        sites_ = read_site_list_file(options_.sites,
                                     {.file_names = options_.text.has_value(),
                                      .strict = options_.outside_grid == OutsideGrid::error,
                                      .names_on_each_row = options_.csv.has_value()},
                                     &other_columns_, options_.list_shape);
        for (const std::string& warning : site_list_warnings(sites_, options_.outside_grid == OutsideGrid::missing)) report_warning(warning);
    }

    // The --ground files, read before any grid file: a fault in them shows at once;
    // their warnings wait for the series' days.
    void read_ground_data() {
        if (options_.ground.empty()) return;
        ground_files_ = ground_files(options_.ground);
        ground_.emplace(GroundOptions{ground_files_, options_.direct_sun_only, options_.link_column, options_.ground_range,
                                      options_.ground_instrument, options_.period.value_or(DayPeriod{})},
                        sites_, other_columns_, last_dated_day_index);
    }

    // Every file the run reads or writes, for the check that no output replaces an
    // input or another output.
    std::vector<RunFile> run_files() const {
        std::vector<RunFile> files;
        if (options_.sites != "-") {
            files.push_back(run_file("the site list " + options_.sites, options_.sites, false));
        } else if (struct stat info; sys::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
            files.push_back({"the site list on standard input", std::nullopt, identity_of(STDIN_FILENO), false, {}});
        }
        for (const GridInput& grid : inputs_->files()) files.push_back(run_file("the grid file " + grid.path, grid.path, false));
        for (const std::string& path : ground_files_) files.push_back(run_file("the ground data " + path, path, false));
        for (const auto& output : outputs_) {
            for (RunFile& file : output->planned_files()) files.push_back(std::move(file));
        }
        return files;
    }

    // Begins the outputs on the series' span, with a warning for each day that some
    // output cannot hold on its date.
    void begin_outputs(const GridDays& days, const SeriesSpan& span, std::size_t slot_count) {
        const OutputKinds kinds = {.text = std::any_of(outputs_.begin(), outputs_.end(), [](const auto& output) { return !output->dated(); }),
                                   .dated = std::any_of(outputs_.begin(), outputs_.end(), [](const auto& output) { return output->dated(); })};
        for (const std::string& warning : appended_day_warnings(days, inputs_->files()[2].path, kinds)) report_warning(warning);
        // The ground data's, now that the series' days are known.
        if (ground_) {
            for (const std::string& warning : ground_->warnings(span.last_index)) report_warning(warning);
        }
        for (const auto& output : outputs_) output->begin(span, slot_count);
    }

    // The series of every site, to every output.
    void write_sites(const SitePoints& points, const GridDays& days) {
        const bool with_rows = std::any_of(outputs_.begin(), outputs_.end(), [](const auto& output) { return output->reads_rows(); });
        const SeriesSpan span = writing_span(days, outputs_, options_.period.value_or(DayPeriod{}), with_rows);
        begin_outputs(days, span, writing_slot_count(options_.jobs));
        ozone::write_sites({sites_, outputs_, points, days, span, with_rows, options_.outside_grid == OutsideGrid::missing, options_.jobs},
                           progress_);
    }

    // Declared in the order of their lives: the watch is made after the pending
    // outputs and the progress line that its clean-up touches, and so is destroyed,
    // its thread joined, before them.
    const SitesOptions& options_;
    ProgressLine progress_;
    PendingOutputs pending_;
    std::atomic<bool> stopped_by_signal_ = false;
    TerminationWatch watch_{[this] {
        stopped_by_signal_ = true;
        progress_.close();
        return std::string(pending_.discard() ? "every output was written" : "no output written");
    }};
    // Started after the watch, whose blocked signals its thread inherits.
    NetcdfModulePreload netcdf_preload_{options_.netcdf.has_value()};
    std::vector<ListedSite> sites_;
    std::vector<ListColumn> other_columns_;
    std::optional<GridInputs> inputs_;
    std::vector<std::string> ground_files_;  // --ground, folders as their files
    std::optional<GroundData> ground_;
    std::vector<std::unique_ptr<SiteOutput>> outputs_;
};

// Ends a failed run: removes what it made, and says why, unless a termination signal
// is ending it, whose thread then reports and ends the process. An output library
// that cannot be loaded is said instead: it is the first check of the outputs.
int fail(std::optional<SitesRun>& run, const SitesOptions& options, const std::string& diagnostic, int status) {
    if (run) {
        run->discard();
        while (run->stopped_by_signal()) sys::pause();
    }
    if (const std::optional<RunFailure> library = output_library_failure(options)) {
        report(library->diagnostic);
        release_warnings();
        return library->status;
    }
    report(diagnostic);
    release_warnings();
    return status;
}

}  // namespace

int run_sites(const std::vector<std::string>& arguments) {
    SitesOptions options;
    if (const std::optional<int> status = answer_without_a_run(arguments, options)) return *status;
    std::optional<SitesRun> run;
    // The run's warnings follow its failure, which they would otherwise bury.
    hold_warnings();
    try {
        check_outputs_usable(options);
        run.emplace(options);
        run->run();
        release_warnings();
        if (!options.quiet) report(run->summary());
        return exit_status::success;
    } catch (const RunFailure& failure) {
        return fail(run, options, failure.diagnostic, failure.status);
    } catch (const std::bad_alloc&) {
        return fail(run, options, diagnostic_line("out of memory; nothing written"), exit_status::file_failure);
    } catch (const std::exception& error) {
        return fail(run, options, diagnostic_line(std::string(error.what()) + "; nothing written"), exit_status::file_failure);
    }
}

}  // namespace ozone
