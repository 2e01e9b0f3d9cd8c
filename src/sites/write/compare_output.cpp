// SPDX-License-Identifier: Apache-2.0
// Each site's estimates paired with its ground means on the workers, the statistics
// written in list order.
#include "sites/write/compare_output.h"

#include <cmath>

#include "sites/write/csv_output.h"
#include "sites/write/dated_values.h"

namespace ozone {

std::vector<RunFile> CompareOutput::planned_files() const { return planned_output("the comparison", path_); }

void CompareOutput::reserve(PendingOutputs& pending) {
    const PendingFile& target = pending.add_file(path_);
    file_.emplace(target.fd, target.shown_name);
}

void CompareOutput::begin(const SeriesSpan& span, std::size_t slot_count) {
    file_->write(comparison_header);
    time_count_ = span.time_count;
    parts_.resize(slot_count);
}

void CompareOutput::add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) {
    Part& part = parts_[slot];
    if (position == 0) part.lines.clear();
    // The estimates by date, a date of several rows taking the last, as in the NetCDF file.
    part.estimates.assign(static_cast<std::size_t>(time_count_), ComparedDay{});
    for (const SeriesRow& row : series.rows) {
        const std::optional<std::int32_t> index = dated_index(row);
        if (!index || *index > time_count_) continue;
        const DatedCell cell = dated_cell(row);
        part.estimates[static_cast<std::size_t>(*index - 1)] =
            cell.has_o3_inter ? ComparedDay{*index, row.month, row.o3_inter, 0.0f, cell.source, cell.method} : ComparedDay{};
    }
    // Each kind of instrument apart, as the station measured with it; a station
    // without any ground data has its lines of no pairs.
    const auto site_index = static_cast<std::size_t>(&site - sites_.data());
    bool any = false;
    for (const Instrument kind : ground_.instruments()) {
        const std::span<const GroundDay> days = ground_.days_of(site_index, kind);
        if (days.empty()) continue;
        any = true;
        compare_days(part, site, kind, days);
    }
    if (!any) compare_days(part, site, Instrument::unknown, {});
}

void CompareOutput::compare_days(Part& part, const ListedSite& site, Instrument kind, std::span<const GroundDay> days) {
    ground_by_day(days, time_count_, part.ground);
    part.pairs.clear();
    for (std::size_t day = 0; day < part.ground.size(); ++day) {
        if (part.estimates[day].index == 0 || std::isnan(part.ground[day])) continue;
        part.pairs.push_back(part.estimates[day]);
        part.pairs.back().ground = part.ground[day];
    }
    part.lines += comparison_lines(csv_name_field(site.name) + "," + std::string(instrument_name(kind)), compare_subsets(part.pairs));
    pairs_.fetch_add(part.pairs.size(), std::memory_order_relaxed);
}

std::string CompareOutput::written() const {
    return (path_ == "-" ? std::string("the comparison on standard output") : "the comparison " + path_) + " (" +
           std::to_string(pairs_.load(std::memory_order_relaxed)) + " days paired with ground data)";
}

void CompareOutput::write_part(std::size_t slot, std::size_t) { file_->write(parts_[slot].lines); }

}  // namespace ozone
