// SPDX-License-Identifier: Apache-2.0
// The file's description, each station's values placed on the time axis and
// compressed on the workers, and written into the file in list order.
#include "sites/netcdf/netcdf_output.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <new>
#include <stdexcept>

#include "grid/great_circle.h"
#include "io/resolved_path.h"
#include "io/standard_streams.h"
#include "io/system.h"
#include "sites/netcdf/netcdf_loader.h"
#include "sites/netcdf/station_columns.h"
#include "sites/write/dated_values.h"
#include "text/failure.h"

namespace ozone {
namespace {

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return time;
}

// What the run did, every path resolved, for the history: the file says where its
// data came from after it is moved.
std::string history_line(const std::string& time, const SitesOptions& options) {
    std::string line = time + ": ozone_sites -C " + resolved_path(options.input);
    if (options.text) line += " --text " + resolved_path(*options.text);
    if (options.netcdf) line += " --netcdf " + resolved_path(*options.netcdf);
    if (options.csv) line += " --csv " + (*options.csv == "-" ? std::string("-") : resolved_path(*options.csv));
    if (options.outside_grid != OutsideGrid::edge)
        line += options.outside_grid == OutsideGrid::missing ? " --outside-grid missing" : " --outside-grid error";
    for (const std::string& ground : options.ground) line += " --ground " + resolved_path(ground);
    if (options.direct_sun_only) line += " --ground-obs direct-sun";
    if (options.ground_instrument) line += " --ground-instrument " + std::string(instrument_name(*options.ground_instrument));
    if (options.link_column) line += " --link '" + *options.link_column + "'";
    if (options.period && options.period->first > 1) line += " --from " + iso_date_of_index(options.period->first);
    if (options.period && options.period->last < last_dated_day_index) line += " --to " + iso_date_of_index(options.period->last);
    return line + " " + (options.sites == "-" ? std::string("-") : resolved_path(options.sites));
}

NetcdfDescription description_of(const SitesOptions& options, const std::vector<ListColumn>& other_columns, std::string source) {
    const std::string now = utc_now();
    std::vector<std::string> warnings;
    NetcdfDescription description{.time_count = 0,
                                  .history = history_line(now, options),
                                  .source = std::move(source),
                                  .date_created = now,
                                  .program = std::string("ozone_sites ") + OZONE_VERSION,
                                  .time_coverage_start = "",
                                  .time_coverage_end = "",
                                  .columns = station_columns(other_columns, warnings),
                                  .chunks = {},
                                  .ground_kinds = {}};
    for (const std::string& warning : warnings) report_warning(warning);
    return description;
}

// The output file as the module's library writes to it.
class TargetSink final : public FileSink {
public:
    explicit TargetSink(PositionedFile& file) : file_(file) {}
    int write_at(std::uint64_t offset, std::span<const unsigned char> bytes) override { return file_.write_at(offset, bytes); }
    int read_at(std::uint64_t offset, std::span<unsigned char> bytes) override { return file_.read_at(offset, bytes); }
    int truncate(std::uint64_t length) override { return file_.truncate(length); }

private:
    PositionedFile& file_;
};

// A part's groups' values as placed, until their chunks are compressed: the scratch
// of the worker that makes the part, so that there are as many as there are
// workers, not as many as parts waiting to be written. A worker places and
// compresses a whole part before it takes another.
struct PartColumns {
    std::vector<DatedColumns> groups;
    std::size_t used = 0;  // groups of the part at hand
    // Where each site's ground days of its next band begin, as this worker last found:
    // a hint, checked where it is used.
    std::vector<std::size_t> next_ground_day;
};

PartColumns& worker_part() {
    thread_local PartColumns part;
    return part;
}

// About this many bytes of values a part of a band holds: many groups, so that the
// workers and the writer hand over parts seldom, and few bytes, so that the
// workers' scratch stays small.
constexpr std::size_t band_part_budget = 1 << 20;
constexpr std::size_t value_bytes_per_day = sizeof(float) + sizeof(std::int16_t) + 2 * sizeof(std::int8_t);

}  // namespace

std::optional<RunFailure> NetcdfOutput::module_failure() {
    if (netcdf_module() != nullptr) return std::nullopt;
    // A library that cannot be mapped for lack of memory is no usage error.
    const std::string& problem = netcdf_module_problem();
    const bool memory = problem.find("failed to map segment") != std::string::npos || problem.find("cannot allocate memory") != std::string::npos;
    if (memory)
        return run_failure(exit_status::file_failure, "out of memory: the NetCDF library cannot be loaded (" + problem + "); nothing written");
    return run_failure(exit_status::usage, "--netcdf is not available: " + problem);
}

void NetcdfOutput::check_file(const std::string& path) {
    struct stat info;
    if (path == "-" || (sys::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        RunFailure failure =
            run_failure(exit_status::usage, "--netcdf needs a regular file, not " + (path == "-" ? std::string("standard output") : path) +
                                                " (a FIFO or a device cannot take it)");
        failure.diagnostic += sites_usage();
        throw failure;
    }
}

NetcdfOutput::NetcdfOutput(const SitesOptions& options, const std::vector<ListedSite>& sites, const std::vector<ListColumn>& other_columns,
                           std::string source, const GroundData* ground)
    : options_(options),
      path_(*options.netcdf),
      module_(*netcdf_module()),
      sites_(sites),
      other_columns_(other_columns),
      source_(std::move(source)),
      ground_(ground) {}

std::vector<RunFile> NetcdfOutput::planned_files() const { return {run_file("the NetCDF output " + path_, path_, true)}; }

void NetcdfOutput::reserve(PendingOutputs& pending) {
    description_ = description_of(options_, other_columns_, source_);
    const PendingFile& target = pending.add_file(path_);
    target_.emplace(target.fd);
    sink_ = std::make_unique<TargetSink>(*target_);
}

template <typename Step>
void NetcdfOutput::step(Step action) const {
    try {
        action();
    } catch (const std::runtime_error& error) {
        // A failure of the file itself (a full disk, the file-size limit) is said as such.
        if (const int failure = target_->failure(); failure == ENOMEM) {
            throw std::bad_alloc();
        } else if (failure != 0) {
            throw file_failure(path_, "write", failure);
        }
        throw write_failure(path_, error.what());
    }
}

std::int32_t NetcdfOutput::band_days(const SeriesSpan& span) const {
    return static_cast<std::int32_t>(chunk_shape(sites_.size(), span.day_count()).days);
}

void NetcdfOutput::begin(const SeriesSpan& span, std::size_t slot_count) {
    description_.first_index = span.first_index;
    description_.time_count = span.day_count();
    description_.time_coverage_start = iso_date_of_index(span.first_index);
    description_.time_coverage_end = iso_date_of_index(span.last_index);
    description_.chunks = chunk_shape(sites_.size(), span.day_count());
    if (ground_ != nullptr) description_.ground_kinds = ground_->instruments();
    stations_.clear();
    for (const ListedSite& site : sites_) {
        const GridPoint nearest = site.estimator.nearest();
        const double grid_lat = row_latitude(nearest.row);
        const double grid_lon = column_longitude(nearest.col);
        stations_.push_back({site.name, site.typed_lat, site.typed_lon, site.outside_grid, grid_lat, grid_lon,
                             great_circle_km(site.typed_lat, site.typed_lon, grid_lat, grid_lon)});
    }
    const ChunkShape shape = description_.chunks;
    groups_ = (sites_.size() + shape.stations - 1) / shape.stations;
    band_time_chunks_ = static_cast<std::size_t>(span.band_days) / shape.days;
    band_.assign(band_time_chunks_ > 0 ? groups_ : 0, {});
    const std::size_t group_bytes = shape.stations * static_cast<std::size_t>(span.band_days) * value_bytes_per_day;
    groups_per_part_ = band_time_chunks_ > 0 ? std::clamp<std::size_t>(band_part_budget / group_bytes, 1, groups_) : 1;
    parts_.assign(slot_count, std::vector<GroupChunks>(groups_per_part_));
}

NetcdfFile& NetcdfOutput::file() {
    if (!file_) {
        step([&] { file_ = module_.create(stations_, description_, *sink_); });
        stations_ = {};
    }
    return *file_;
}

void NetcdfOutput::add_site(std::size_t, std::size_t position, const ListedSite& site, const SiteSeries& series) {
    const ChunkShape shape = description_.chunks;
    PartColumns& part = worker_part();
    const std::size_t group = position / shape.stations;
    const std::size_t station = position % shape.stations;
    if (part.groups.size() <= group) part.groups.resize(group + 1);
    DatedColumns& dated = part.groups[group];
    // The axis' days of the series (a band's, or all from the axis' first); a group's
    // last chunks are padded with fill values: days beyond the axis, and stations
    // beyond the list.
    const std::int32_t axis_first = description_.first_index;
    const std::int32_t last_index = axis_first + description_.time_count - 1;
    const auto axis_end = axis_first + static_cast<std::int32_t>(shape.time_chunks(description_.time_count) * shape.days);
    const std::int32_t first = std::max(series.first_index, axis_first);
    const std::int32_t end = std::min(series.end_index, axis_end);
    if (station == 0) {
        dated.reset(first, static_cast<std::size_t>(end - first), shape.stations, description_.ground_kinds.size());
        part.used = group + 1;
    }
    place_series(dated, last_index, station, series);
    if (ground_ == nullptr) return;
    const auto site_index = static_cast<std::size_t>(&site - sites_.data());
    const std::int32_t ground_end = std::min(end, last_index + 1);
    const std::size_t kinds = description_.ground_kinds.size();
    if (part.next_ground_day.size() != sites_.size() * kinds) part.next_ground_day.assign(sites_.size() * kinds, 0);
    for (std::size_t k = 0; k < kinds; ++k) {
        const std::span<const GroundDay> days = ground_->days_of(site_index, description_.ground_kinds[k]);
        std::size_t& next = part.next_ground_day[site_index * kinds + k];
        const std::size_t from = first_ground_day(days, next, first);
        next = first_ground_day(days, from, std::max(ground_end, first));
        dated.ground[k][station] = days.subspan(from, next - from);
    }
}

void NetcdfOutput::complete_part(std::size_t slot) {
    const PartColumns& part = worker_part();
    step([&] {
        for (std::size_t g = 0; g < part.used; ++g) module_.compress_group(part.groups[g], description_.chunks, parts_[slot][g]);
    });
}

void NetcdfOutput::write_part(std::size_t slot, std::size_t part) {
    NetcdfFile& made = file();
    const std::size_t parts_per_band = (groups_ + groups_per_part_ - 1) / groups_per_part_;
    const std::size_t first_group = part % parts_per_band * groups_per_part_;
    const std::size_t count = std::min(groups_per_part_, groups_ - first_group);
    if (band_time_chunks_ == 0) {
        step([&] { made.put_groups(first_group, 0, std::span(parts_[slot]).first(count)); });
        return;
    }
    // A band's chunks go in once all its groups are made: row by row of time chunks.
    for (std::size_t g = 0; g < count; ++g) band_[first_group + g] = std::move(parts_[slot][g]);
    if (first_group + count < groups_) return;
    step([&] { made.put_groups(0, part / parts_per_band * band_time_chunks_, band_); });
    for (GroupChunks& chunks : band_) chunks = {};
}

void NetcdfOutput::finish() {
    NetcdfFile& made = file();
    step([&] {
        made.finish();
        if (target_->flush() != 0) throw std::runtime_error("the file cannot be written");
    });
    file_.reset();
}

}  // namespace ozone
