// SPDX-License-Identifier: Apache-2.0
// Ground files read whole, their records linked to the list's sites and gathered
// into daily means.
#include "sites/ground/ground_data.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "io/file_descriptor.h"
#include "io/line_reader.h"
#include "io/system.h"
#include "io/whole_file.h"
#include "series/calendar.h"
#include "sites/ground/extended_csv.h"
#include "sites/ground/master_file.h"
#include "sites/ground/plain_ground_csv.h"
#include "text/characters.h"
#include "text/failure.h"

namespace ozone {
namespace {

// The longest line kept whole: longer ones are faults in every form.
constexpr std::size_t kept_line_length = 1 << 20;
// How many stations or sites a summary warning names.
constexpr std::size_t named_in_warning = 5;

// The first line that holds anything, for telling the form.
std::string first_line(int fd, const std::string& path) {
    LineReader lines(fd, kept_line_length, 0);
    std::string_view line;
    for (;;) {
        const LineReader::Result result = lines.next(line);
        if (result == LineReader::Result::error) throw file_failure(path, "read", lines.error_number());
        if (result == LineReader::Result::end) return {};
        if (!trimmed(line).empty()) return std::string(line);
    }
}

template <typename Reader>
void read_lines(int fd, const std::string& path, Reader& reader) {
    LineReader lines(fd, kept_line_length, 0);
    std::string_view line;
    for (;;) {
        const LineReader::Result result = lines.next(line);
        if (result == LineReader::Result::error) throw file_failure(path, "read", lines.error_number());
        if (result == LineReader::Result::end) return;
        reader.take_line(line, lines.line_number());
    }
}

// The list's column that links its sites to the ground data by number.
const ListColumn* id_column(const std::vector<ListColumn>& columns) {
    for (const ListColumn& column : columns) {
        const std::string name = lower_case(trimmed(column.header));
        if (name == "woudc_id" || name == "platform_id" || name == "gaw_id") return &column;
    }
    return nullptr;
}

// A list's id as a number: digits, blanks around them allowed; else nothing.
std::optional<std::uint32_t> id_number(std::string_view text) {
    const std::string_view digits = trimmed(text);
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    std::uint32_t number = 0;
    for (const char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return number;
}

std::string named(const std::vector<std::string>& names, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
    if (count > names.size()) text += ", ...";
    return text;
}

}  // namespace

void ground_by_day(std::span<const GroundDay> days, std::int32_t time_count, std::vector<float>& by_day) {
    by_day.assign(static_cast<std::size_t>(time_count), std::numeric_limits<float>::quiet_NaN());
    for (const GroundDay& day : days) {
        if (day.index <= time_count) by_day[static_cast<std::size_t>(day.index - 1)] = day.mean;
    }
}

void read_ground_file(const std::string& path, const TakeGroundRecord& take) {
    const FileDescriptor file(sys::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open()) throw file_failure(path, "read", errno);
    if (struct stat info; sys::fstat(file.get(), &info) == 0 && S_ISDIR(info.st_mode)) throw file_failure(path, "read", EISDIR);
    const std::string first = first_line(file.get(), path);
    if (trimmed(first).starts_with('#')) {
        ExtendedCsvReader reader(path, take);
        read_lines(file.get(), path, reader);
    } else if (looks_like_plain_ground_csv(first)) {
        // The form's first line was read at its offset: the descriptor still stands at 0.
        read_plain_ground_csv(read_whole(file.get(), path), path, take);
    } else {
        // The master file; a file of neither shape is refused at its first record.
        const MasterFileReader reader(path, take);
        read_lines(file.get(), path, reader);
    }
}

GroundData::GroundData(const GroundOptions& options, const std::vector<ListedSite>& sites, const std::vector<ListColumn>& columns,
                       std::int32_t last_index)
    : days_(sites.size()) {
    std::unordered_multimap<std::uint32_t, std::size_t> by_number;
    if (const ListColumn* ids = id_column(columns)) {
        for (std::size_t i = 0; i < sites.size(); ++i) {
            if (const std::optional<std::uint32_t> number = id_number(ids->values[i])) by_number.emplace(*number, i);
        }
    }
    std::unordered_map<std::string, std::size_t> by_name;
    for (std::size_t i = 0; i < sites.size(); ++i) by_name.emplace(sites[i].name, i);

    // Each site's values as read, in any order of days; summed day by day at the end.
    struct Value {
        std::int32_t index;
        float o3;
    };
    std::vector<std::vector<Value>> values(sites.size());
    std::size_t not_measured = 0;
    std::size_t outside = 0;
    // Ground stations without a site, by number or name, in order for the warning.
    std::set<std::uint32_t> unlinked_numbers;
    std::set<std::string> unlinked_names;
    const TakeGroundRecord take = [&](const GroundRecord& record) {
        if (options.direct_sun_only && record.observation == Observation::other) return;
        auto numbered = std::pair{by_number.end(), by_number.end()};
        auto named = by_name.end();
        if (record.by_name) {
            named = by_name.find(std::string(record.station_name));
        } else {
            numbered = by_number.equal_range(record.station_number);
        }
        if (numbered.first == numbered.second && named == by_name.end()) {
            if (record.by_name) {
                unlinked_names.emplace(record.station_name);
            } else {
                unlinked_numbers.insert(record.station_number);
            }
            return;
        }
        if (!(record.o3 > 0.0f)) {
            ++not_measured;
            return;
        }
        const std::int32_t index = day_index(record.year, julianday(record.year, record.month, record.day));
        if (index < 1 || index > last_index) {
            ++outside;
            return;
        }
        if (named != by_name.end()) values[named->second].push_back({index, record.o3});
        for (auto site = numbered.first; site != numbered.second; ++site) values[site->second].push_back({index, record.o3});
    };
    for (const std::string& path : options.files) read_ground_file(path, take);

    std::vector<std::string> without_data;
    std::size_t sites_without_data = 0;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        // A day's values are summed in the order they were read: the same mean on every machine.
        std::stable_sort(values[i].begin(), values[i].end(), [](const Value& a, const Value& b) { return a.index < b.index; });
        for (std::size_t first = 0; first < values[i].size();) {
            std::size_t last = first;
            double sum = 0.0;
            while (last < values[i].size() && values[i][last].index == values[i][first].index) sum += static_cast<double>(values[i][last++].o3);
            const std::size_t count = last - first;
            days_[i].push_back({values[i][first].index, static_cast<float>(sum / static_cast<double>(count)),
                                static_cast<std::uint16_t>(std::min<std::size_t>(count, 65535))});
            first = last;
        }
        values[i] = {};
        if (days_[i].empty() && ++sites_without_data <= named_in_warning) without_data.push_back("'" + sites[i].name + "'");
    }
    if (not_measured > 0)
        warnings_.push_back(warning_line(std::to_string(not_measured) + " ground values of 0 or below are no measurement; left out"));
    if (outside > 0) {
        warnings_.push_back(warning_line(std::to_string(outside) + " ground values lie on days outside the series' dates (" + epoch_iso_date +
                                         " on, " + std::to_string(last_index) + " days); left out"));
    }
    if (const std::size_t unlinked = unlinked_numbers.size() + unlinked_names.size(); unlinked > 0) {
        std::vector<std::string> stations;
        for (const std::uint32_t number : unlinked_numbers) {
            if (stations.size() < named_in_warning) stations.push_back(std::to_string(number));
        }
        for (const std::string& name : unlinked_names) {
            if (stations.size() < named_in_warning) stations.push_back("'" + name + "'");
        }
        warnings_.push_back(warning_line(std::to_string(unlinked) + " ground stations have no site in the list (" + named(stations, unlinked) +
                                         "); their data is left out"));
    }
    if (sites_without_data > 0) {
        warnings_.push_back(warning_line(std::to_string(sites_without_data) + " sites of the list have no ground data (" +
                                         named(without_data, sites_without_data) + ")"));
    }
}

}  // namespace ozone
