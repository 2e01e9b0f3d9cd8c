// SPDX-License-Identifier: Apache-2.0
// The phases of a many-sites run: list, grid files, outputs, series, commit.
#include "sites/sites_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "io/progress_line.h"
#include "io/standard_streams.h"
#include "io/system.h"
#include "io/termination_watch.h"
#include "sites/assemble/day_bands.h"
#include "sites/assemble/ordered_work.h"
#include "sites/assemble/series_span.h"
#include "sites/assemble/site_series_builder.h"
#include "sites/commit/output_places.h"
#include "sites/commit/pending_outputs.h"
#include "sites/ground/ground_data.h"
#include "sites/ground/ground_files.h"
#include "sites/list/list_file.h"
#include "sites/netcdf/netcdf_loader.h"
#include "sites/options.h"
#include "sites/read/grid_inputs.h"
#include "sites/site_outputs.h"
#include "sites/write/dated_values.h"
#include "text/failure.h"

namespace ozone {
namespace {

// Destroys a value on a thread of its own, joined when the holder goes; at once
// where no thread starts.
template <typename Value>
class FreedAside {
public:
    explicit FreedAside(Value&& value) {
        try {
            thread_ = sys::start_thread([held = std::move(value)]() mutable { Value gone = std::move(held); });
        } catch (const std::system_error&) {
            // The value went with the thread that could not start.
        }
    }
    ~FreedAside() {
        if (thread_.joinable()) thread_.join();
    }
    FreedAside(const FreedAside&) = delete;
    FreedAside& operator=(const FreedAside&) = delete;

private:
    std::thread thread_;
};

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
        const SitePoints points = site_points();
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

    // The grid points any site reads.
    SitePoints site_points() const {
        std::vector<GridPoint> used;
        for (const ListedSite& site : sites_) used.insert(used.end(), site.estimator.points_used().begin(), site.estimator.points_used().end());
        return SitePoints(used);
    }

    // The series' span, divided into bands of days when every output takes them and
    // there is more than one.
    // Throws RunFailure (status 2) when the period holds none of the series' days.
    SeriesSpan divided_span(const GridDays& days, bool with_rows) const {
        SeriesSpan span = series_span(days, options_.period.value_or(DayPeriod{}));
        if (span.day_count() == 0) {
            throw run_failure(exit_status::usage, "the period from --from " + iso_date_of_index(span.first_index) +
                                                      " holds no day of the series, which ends on " + iso_date_of_index(span.last_index) +
                                                      "; nothing written");
        }
        if (with_rows) return span;
        std::int32_t band_days = std::numeric_limits<std::int32_t>::max();
        for (const auto& output : outputs_) band_days = std::min(band_days, output->band_days(span));
        if (band_days > 0 && band_days < span.day_count()) span.band_days = band_days;
        return span;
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

    // Builds each site's series once on a worker, all of it or band by band of days,
    // hands it to every output there, and has the outputs write each part, a group of
    // neighbouring sites (of a band), in order; the outputs are finished after.
    void write_sites(const SitePoints& points, const GridDays& days) {
        const std::size_t slots = ordered_slot_count(options_.jobs);
        const bool with_rows = std::any_of(outputs_.begin(), outputs_.end(), [](const auto& output) { return output->reads_rows(); });
        const SeriesSpan span = divided_span(days, with_rows);
        const std::vector<DayBand> bands =
            span.band_days > 0 ? day_bands(days, span.band_days, span.first_index, span.last_index) : std::vector{whole_series(days)};
        begin_outputs(days, span, slots);
        const IsoDates dates(span.band_days > 0 ? span.last_index : 0);
        std::size_t per_part = 1;
        for (const auto& output : outputs_) per_part = std::max(per_part, output->sites_per_part());
        const std::size_t groups = (sites_.size() + per_part - 1) / per_part;
        const auto sites_before = [&](std::size_t group) { return std::min(group * per_part, sites_.size()); };
        auto make_worker = [&] {
            return [&, builder = SiteSeriesBuilder(points)](std::size_t part) mutable {
                const std::size_t group = part % groups;
                const DayBand& band = bands[part / groups];
                for (std::size_t i = sites_before(group); i < sites_before(group + 1); ++i) {
                    // A site outside the grid gets no values with --outside-grid missing.
                    const SiteSeries series = sites_[i].outside_grid && options_.outside_grid == OutsideGrid::missing
                                                  ? builder.build_missing(sites_[i], with_rows, band)
                                                  : builder.build(sites_[i], with_rows, band);
                    for (const auto& output : outputs_) output->add_site(part % slots, i - sites_before(group), sites_[i], series);
                }
                for (const auto& output : outputs_) output->complete_part(part % slots);
            };
        };
        auto write_in_order = [&](std::size_t part) {
            for (const auto& output : outputs_) output->write_part(part % slots, part);
            show_progress(part, groups, sites_before(part % groups + 1), span, dates);
        };
        run_in_order_by_slot(groups * bands.size(), options_.jobs, make_worker, write_in_order);
    }

    // How far the run is after `part`: the sites written, and with bands the day
    // they are written to.
    void show_progress(std::size_t part, std::size_t groups, std::size_t written, const SeriesSpan& span, const IsoDates& dates) {
        std::string line = program_name() + ": " + std::to_string(written) + " of " + std::to_string(sites_.size()) + " sites written";
        bool last = written == sites_.size();
        if (span.band_days > 0) {
            const std::int32_t band_end = span.first_index - 1 + static_cast<std::int32_t>(part / groups + 1) * span.band_days;
            const std::int32_t last_day = std::min(band_end, span.last_index);
            line += " to " + std::string(dates.of(last_day));
            last = last && last_day == span.last_index;
        }
        progress_.show(line, last);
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
    try {
        options = parse_sites_options(arguments);
    } catch (const UsageError& error) {
        report(diagnostic_line(error.message) + (error.show_usage ? sites_usage() : std::string()));
        return exit_status::usage;
    }
    if (options.help) {
        std::fputs(sites_usage().c_str(), stdout);
        if (netcdf_module() == nullptr) std::fputs(("\n--netcdf is not available: " + netcdf_module_problem() + ".\n").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("ozone_sites %s\n", OZONE_VERSION);
        return 0;
    }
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
