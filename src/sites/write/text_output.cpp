// SPDX-License-Identifier: Apache-2.0
// Writing each site's series file in the temporary folder.
#include "sites/write/text_output.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <unordered_set>

#include "io/byte_file.h"
#include "io/file_descriptor.h"
#include "io/system.h"
#include "io/whole_file.h"
#include "sites/write/csv_output.h"
#include "text/csv_rows.h"

namespace ozone {
namespace {

// Files written but not yet durable, at most: enough for the workers never to wait
// on a disk that keeps up, few enough to hold little memory and few descriptors.
constexpr std::size_t files_waiting_for_sync = 16;
// Files synced at once: the disk takes several syncs together in about the time of one.
constexpr std::size_t sync_threads = 8;

constexpr std::size_t line_length = series_line_width + 2;  // with CR LF

}  // namespace

TextOutput::TextOutput(std::string folder, const std::vector<ListedSite>& sites, std::optional<DayPeriod> period)
    : folder_(std::move(folder)), sites_(sites), period_(period), syncs_(files_waiting_for_sync, std::min(sync_threads, sites.size())) {
    merged_lines_.reserve(static_cast<std::size_t>(last_merged_day_index) * line_length);
    for_each_merged_date([&](std::int32_t year, std::int32_t month, std::int32_t day) {
        append_series_line(merged_lines_, {year, month, day, julianday(year, month, day), 0.0f, 0, 0, EstimateMethod::bilinear});
        merged_lines_ += "\r\n";
    });
}

std::vector<RunFile> TextOutput::planned_files() const {
    std::vector<RunFile> files;
    files.reserve(sites_.size());
    for (const ListedSite& site : sites_) {
        const std::string path = path_in(folder_, site);
        files.push_back(run_file("the text series " + path, path, true));
    }
    const std::string stations = folder_ + "/" + stations_file;
    files.push_back(run_file("the station list " + stations, stations, true));
    for (RunFile& file : files) file.named_in_own_folder = true;
    return files;
}

void TextOutput::reserve(PendingOutputs& pending) {
    std::vector<std::string> names;
    names.reserve(sites_.size());
    for (const ListedSite& site : sites_) names.push_back(file_name(site));
    // No site's file is named like the list of stations: theirs end in .txt.
    names.push_back(stations_file);
    temporary_folder_ =
        pending.add_folder(folder_, names, [&](std::size_t first, std::size_t again) { return same_file_name(sites_[first], sites_[again]); });
    pending.remove_with_folder(earlier_outputs(names));
}

std::vector<std::string> TextOutput::earlier_outputs(const std::vector<std::string>& names) const {
    // The station list of an earlier run into the folder names its series; a list
    // that is not the program's own names nothing.
    const std::string path = folder_ + "/" + stations_file;
    const FileDescriptor file(sys::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<std::string> stale;
    if (!file.is_open()) return stale;
    std::string text;
    try {
        text = read_whole(file.get(), path);
        const ListText list(text, path);
        const std::vector<CsvRow> rows = parse_csv(list);
        if (rows.empty() || rows.front().size() != 4 || rows.front()[0].text != "file" || rows.front()[1].text != "name") return stale;
        const std::unordered_set<std::string> written(names.begin(), names.end());
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::string& name = rows[r].front().text;
            // Only a series file of the folder itself, as the program names them.
            if (!name.ends_with(".txt") || name.starts_with('.') || name.find('/') != std::string::npos || written.contains(name)) continue;
            struct stat info;
            if (sys::lstat((folder_ + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) stale.push_back(name);
        }
    } catch (const RunFailure&) {
        // An earlier list that cannot be read names nothing: nothing is removed.
        stale.clear();
    }
    return stale;
}

void TextOutput::add_site(std::size_t, std::size_t, const ListedSite& site, const SiteSeries& series) {
    // The file was made at the reservation; once the outputs are discarded it is gone
    // and stays gone.
    auto file = std::make_unique<OutputFile>(path_in(temporary_folder_, site), path_in(folder_, site));
    write_series_header(*file);
    // A worker's lines of one site at a time, written over the merged lines' dates.
    thread_local std::string lines;
    lines.assign(merged_lines_);
    const std::size_t merged_rows = series.rows.size() - series.late_rows.size();
    // The merged row k stands on day index k + 1; a period keeps the lines of its days.
    const DayPeriod days = period_.value_or(DayPeriod{.first = 1, .last = last_merged_day_index});
    const auto first_row = static_cast<std::size_t>(std::clamp(days.first - 1, 0, static_cast<std::int32_t>(merged_rows)));
    const auto end_row =
        static_cast<std::size_t>(std::clamp(days.last, static_cast<std::int32_t>(first_row), static_cast<std::int32_t>(merged_rows)));
    for (std::size_t k = first_row; k < end_row; ++k) write_series_values(lines.data() + k * line_length, series.rows[k]);
    file->write_lines(std::string_view(lines).substr(first_row * line_length, (end_row - first_row) * line_length));
    for (const SeriesRow& row : series.late_rows) {
        if (!period_ || period_->holds(day_index(row.year, row.jul))) write_series_row(*file, row);
    }
    file->close();
    // On the disk before the commit gives it its name.
    syncs_.add(std::move(file));
}

namespace {

// The shortest decimal that reads back as the coordinate typed in the list.
std::string coordinate_text(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string();
}

}  // namespace

void TextOutput::finish() {
    syncs_.finish();
    std::string lines = "file,name,lat,lon\n";
    for (const ListedSite& site : sites_) {
        lines += csv_name_field(file_name(site)) + "," + csv_name_field(site.name) + "," + coordinate_text(site.typed_lat) + "," +
                 coordinate_text(site.typed_lon) + "\n";
    }
    const std::string shown = folder_ + "/" + stations_file;
    FileDescriptor file(sys::open((temporary_folder_ + "/" + stations_file).c_str(), O_WRONLY | O_CLOEXEC));
    if (!file.is_open()) throw file_failure(shown, "write", errno);
    ByteFile(file.get(), shown).write(lines);
    if (sys::fsync(file.get()) != 0) throw file_failure(shown, "write", errno);
    if (const int error = file.close(); error != 0) throw file_failure(shown, "write", error);
}

}  // namespace ozone
