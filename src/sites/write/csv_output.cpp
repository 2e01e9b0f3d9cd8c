// SPDX-License-Identifier: Apache-2.0
// CSV lines of each site's series, made on the workers and written in list order.
#include "sites/write/csv_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "sites/write/output_schema.h"
#include "text/field_format.h"

namespace ozone {
std::string csv_name_field(std::string_view name) {
    const bool needs_quotes = name.find_first_of(",\"\r\n") != std::string_view::npos || name.front() == ' ' || name.back() == ' ';
    if (!needs_quotes) return std::string(name);
    std::string field = "\"";
    for (const char c : name) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

char* write_csv_row(char* at, std::string_view name_field, const SeriesRow& row, const IsoDates& dates, DayPeriod days,
                    std::span<const std::vector<float>> ground_by_day) {
    const std::optional<std::int32_t> index = dated_index(row);
    if (!index || !days.holds(*index)) return at;
    at = std::copy(name_field.begin(), name_field.end(), at);
    *at++ = ',';
    // The date is copied as a fixed run of IsoDates::date_length bytes, so `dates` must cover
    // every index that passes the `days` check above.
    std::memcpy(at, dates.of(*index).data(), IsoDates::date_length);
    at += IsoDates::date_length;
    *at++ = ',';
    const DatedCell cell = dated_cell(row);
    // The digits the text series prints, without its leading blanks.
    if (cell.has_o3_inter) at = write_fixed_trimmed(at, row.o3_inter, 5, 1);
    *at++ = ',';
    if (cell.has_o3_grid) at = std::to_chars(at, at + 11, row.o3_grid).ptr;
    *at++ = ',';
    if (cell.has_source()) *at++ = static_cast<char>('0' + cell.source);
    *at++ = ',';
    if (cell.has_method()) *at++ = static_cast<char>('0' + cell.method);
    for (const std::vector<float>& means : ground_by_day) {
        *at++ = ',';
        // Ground means are kept by 0-based day, so day index 1 reads means[0]; a day past the
        // vector's end or holding NaN leaves the field empty.
        if (const auto day = static_cast<std::size_t>(*index - 1); day < means.size() && !std::isnan(means[day])) {
            at = std::to_chars(at, at + ground_field_room, means[day]).ptr;
        }
    }
    *at++ = '\n';
    return at;
}

std::vector<RunFile> CsvOutput::planned_files() const { return planned_output("the CSV output", path_); }

void CsvOutput::reserve(PendingOutputs& pending) {
    const PendingFile& target = pending.add_file(path_);
    file_.emplace(target.fd, target.shown_name);
}

void CsvOutput::begin(const SeriesSpan& span, std::size_t slot_count) {
    std::string header = csv_header();
    // Kinds stay empty without ground data, so no ground columns are added and ground_by_day_
    // holds empty vectors.
    if (ground_ != nullptr) kinds_ = ground_->instruments();
    // Each ground column goes before the header's last character, so the columns follow the fixed
    // ones in kind order.
    for (const Instrument kind : kinds_) header.insert(header.size() - 1, "," + ground_name("ground_o3", kind));
    file_->write(header);
    dates_.emplace(span.last_index);
    days_ = {span.first_index, span.last_index};
    parts_.resize(slot_count);
    ground_by_day_.assign(slot_count, std::vector<std::vector<float>>(kinds_.size()));
}

void CsvOutput::add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) {
    PartLines& part = parts_[slot];
    // The first site of a part starts the slot's lines over; the room keeps its size, and only
    // `used` is reset.
    if (position == 0) part.used = 0;
    const std::string name_field = csv_name_field(site.name);
    std::vector<std::vector<float>>& ground = ground_by_day_[slot];
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        // The site's place in the list is found from its address, so `site` must be an element of
        // sites_ itself; each kind's means fill that slot's reused vector.
        ground_by_day(ground_->days_of(static_cast<std::size_t>(&site - sites_.data()), kinds_[k]), days_.last, ground[k]);
    }
    // Room for every row at its longest, filled through a pointer; what was written
    // is used.
    const std::size_t needed = part.used + series.rows.size() * csv_row_room(name_field.size(), kinds_.size());
    // The room only grows, so a later, smaller part reuses it without resizing.
    if (part.room.size() < needed) part.room.resize(needed);
    char* at = part.room.data() + part.used;
    for (const SeriesRow& row : series.rows) at = write_csv_row(at, name_field, row, *dates_, days_, ground);
    // The bytes written are found from the pointer's distance from the start; rows skipped as
    // outside the days add nothing.
    part.used = static_cast<std::size_t>(at - part.room.data());
}

// Only the used bytes go out; anything past them is left over from earlier parts.
void CsvOutput::write_part(std::size_t slot, std::size_t) { file_->write({parts_[slot].room.data(), parts_[slot].used}); }

}  // namespace ozone
