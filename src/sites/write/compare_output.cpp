// SPDX-License-Identifier: Apache-2.0
// Each site's estimates paired with its ground means on the workers, the statistics
// written in list order.
#include "sites/write/compare_output.h"

#include <charconv>
#include <cmath>

#include "grid/great_circle.h"
#include "grid/grid.h"
#include "io/standard_streams.h"
#include "sites/ground/solar_angle.h"
#include "sites/write/csv_output.h"
#include "sites/write/dated_values.h"
#include "text/failure.h"

namespace ozone {

std::vector<RunFile> CompareOutput::planned_files() const {
    std::vector<RunFile> files;
    if (path_) files = planned_output("the comparison", *path_);
    if (summary_path_) {
        for (RunFile& file : planned_output("the summary", *summary_path_)) files.push_back(std::move(file));
    }
    return files;
}

void CompareOutput::reserve(PendingOutputs& pending) {
    if (path_) {
        const PendingFile& target = pending.add_file(*path_);
        file_.emplace(target.fd, target.shown_name);
    }
    if (summary_path_) {
        const PendingFile& target = pending.add_file(*summary_path_);
        summary_file_.emplace(target.fd, target.shown_name);
    }
}

void CompareOutput::begin(const SeriesSpan& span, std::size_t slot_count) {
    if (file_) file_->write(comparison_header);
    days_ = {span.first_index, span.last_index};
    parts_.resize(slot_count);
}

void CompareOutput::add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) {
    Part& part = parts_[slot];
    if (position == 0) {
        part.lines.clear();
        part.unpaired.clear();
        part.stations.clear();
    }
    // The estimates by date, a date of several rows taking the last, as in the NetCDF file.
    part.estimates.assign(static_cast<std::size_t>(days_.last), ComparedDay{});
    for (const SeriesRow& row : series.rows) {
        const std::optional<std::int32_t> index = dated_index(row);
        if (!index || !days_.holds(*index)) continue;
        const DatedCell cell = dated_cell(row);
        part.estimates[static_cast<std::size_t>(*index - 1)] =
            cell.has_o3_inter ? ComparedDay{*index, row.year, row.month, row.o3_inter, 0.0f, cell.source, cell.method} : ComparedDay{};
    }
    // Each kind of instrument apart, as the station measured with it; a station
    // and kind without a pair has no lines, and a site without any is named in the
    // warning instead.
    const auto site_index = static_cast<std::size_t>(&site - sites_.data());
    bool paired = false;
    for (const Instrument kind : ground_.instruments()) {
        const std::span<const GroundDay> days = ground_.days_of(site_index, kind);
        if (!days.empty()) paired = compare_days(part, site, kind, days) || paired;
    }
    if (!paired) part.unpaired.push_back("'" + site.name + "'");
}

bool CompareOutput::compare_days(Part& part, const ListedSite& site, Instrument kind, std::span<const GroundDay> days) {
    part.pairs.clear();
    for (const GroundDay& day : days) {
        if (day.index > days_.last || part.estimates[static_cast<std::size_t>(day.index - 1)].index == 0) continue;
        ComparedDay& paired = part.pairs.emplace_back(part.estimates[static_cast<std::size_t>(day.index - 1)]);
        paired.ground = day.mean;
        paired.observation = day.observation;
        // The sun's angle for the paired days alone: six sines and cosines a day.
        paired.noon_sza = static_cast<float>(noon_solar_zenith(site.typed_lat, paired.index - day_index(paired.year, 0)));
    }
    if (part.pairs.empty()) return false;
    pairs_.fetch_add(part.pairs.size(), std::memory_order_relaxed);
    // The grid point behind the estimates, and its distance, as the NetCDF file gives them.
    const GridPoint nearest = site.estimator.nearest();
    const double distance = great_circle_km(site.typed_lat, site.typed_lon, row_latitude(nearest.row), column_longitude(nearest.col));
    char number[32];
    const std::string_view id = ground_.id_of(static_cast<std::size_t>(&site - sites_.data()));
    const std::string fields =
        csv_name_field(site.name) + "," + (id.empty() ? std::string() : csv_name_field(id)) + "," + std::string(instrument_name(kind)) + "," +
        std::string(number, std::to_chars(number, number + sizeof number, distance).ptr) + "," + (site.outside_grid ? "1" : "0");
    const std::vector<SubsetStatistics> subsets = compare_subsets(part.pairs, month_days_);
    part.lines += comparison_lines(fields, subsets);
    part.stations.push_back({kind, site.typed_lat, subsets.front()});
    return true;
}

std::string CompareOutput::written() const {
    const auto shown = [](const std::string& what, const std::string& path) {
        return path == "-" ? what + " on standard output" : what + " " + path;
    };
    std::string written = path_ ? shown("the comparison", *path_) : std::string();
    if (summary_path_) written += (written.empty() ? "" : " and ") + shown("the summary", *summary_path_);
    return written + " (" + std::to_string(pairs_.load(std::memory_order_relaxed)) + " days paired with ground data)";
}

void CompareOutput::write_part(std::size_t slot, std::size_t) {
    if (file_) file_->write(parts_[slot].lines);
    for (StationComparison& station : parts_[slot].stations) stations_.push_back(station);
    // In list order, as the parts are written.
    for (std::string& name : parts_[slot].unpaired) {
        if (++unpaired_count_ <= named_unpaired) unpaired_.push_back(std::move(name));
    }
}

void CompareOutput::finish() {
    if (summary_file_) summary_file_->write(std::string(summary_header) + network_summary("merged", stations_));
    if (unpaired_count_ == 0) return;
    std::string names;
    for (const std::string& name : unpaired_) names += (names.empty() ? "" : ", ") + name;
    if (unpaired_count_ > unpaired_.size()) names += ", ...";
    report_warning(warning_line(std::to_string(unpaired_count_) + " sites have no day that pairs an estimate with ground data (" + names +
                                "); the comparison has no rows of them"));
}

}  // namespace ozone
