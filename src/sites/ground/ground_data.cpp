// SPDX-License-Identifier: Apache-2.0
// Ground files read, their records linked to the list's sites and gathered into
// daily means.
#include "sites/ground/ground_data.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "series/calendar.h"
#include "sites/ground/ground_file.h"
#include "text/characters.h"
#include "text/failure.h"

namespace ozone {
namespace {

// How many stations or sites a summary warning names.
constexpr std::size_t named_in_warning = 5;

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

// The list's sites by station number and by name.
struct SiteLinks {
    std::unordered_multimap<std::uint32_t, std::size_t> by_number;
    std::unordered_map<std::string, std::size_t> by_name;
};

// What one reader of the ground files gathers: each site's values in the order read
// (summed day by day at the end), and what is left out. A file read by two readers
// at once has a collector for each; the second's is appended to the first's.
class GroundCollector {
public:
    struct Value {
        std::int32_t index;
        float o3;
    };

    GroundCollector(const SiteLinks& links, std::size_t site_count, const GroundOptions& options, std::int32_t last_index)
        : links_(links), options_(options), last_index_(last_index), values_(site_count) {}

    void take(const GroundRecord& record) {
        if (options_.direct_sun_only && record.observation == Observation::other) return;
        auto numbered = std::pair{links_.by_number.end(), links_.by_number.end()};
        auto named = links_.by_name.end();
        if (record.by_name) {
            named = links_.by_name.find(std::string(record.station_name));
        } else {
            // Files hold a station's records together: its sites are looked up once a run.
            if (last_number_ != record.station_number) {
                last_numbered_ = links_.by_number.equal_range(record.station_number);
                last_number_ = record.station_number;
            }
            numbered = last_numbered_;
        }
        if (numbered.first == numbered.second && named == links_.by_name.end()) {
            if (record.by_name) {
                unlinked_names_.emplace(record.station_name);
            } else {
                unlinked_numbers_.insert(record.station_number);
            }
            return;
        }
        if (!(record.o3 > 0.0f)) {
            ++not_measured_;
            return;
        }
        const std::int32_t index = day_index(record.year, julianday(record.year, record.month, record.day));
        if (index < 1 || index > last_index_) {
            ++outside_;
            return;
        }
        if (named != links_.by_name.end()) values_[named->second].push_back({index, record.o3});
        for (auto site = numbered.first; site != numbered.second; ++site) values_[site->second].push_back({index, record.o3});
    }

    void append(GroundCollector&& later) {
        for (std::size_t i = 0; i < values_.size(); ++i) values_[i].insert(values_[i].end(), later.values_[i].begin(), later.values_[i].end());
        not_measured_ += later.not_measured_;
        outside_ += later.outside_;
        unlinked_numbers_.merge(later.unlinked_numbers_);
        unlinked_names_.merge(later.unlinked_names_);
    }

    std::vector<std::vector<Value>>& values() { return values_; }
    std::size_t not_measured() const { return not_measured_; }
    std::size_t outside() const { return outside_; }
    // Ground stations without a site, by number or name, in order for the warning.
    const std::set<std::uint32_t>& unlinked_numbers() const { return unlinked_numbers_; }
    const std::set<std::string>& unlinked_names() const { return unlinked_names_; }

private:
    const SiteLinks& links_;
    const GroundOptions& options_;
    std::int32_t last_index_;
    std::vector<std::vector<Value>> values_;
    std::size_t not_measured_ = 0;
    std::size_t outside_ = 0;
    std::set<std::uint32_t> unlinked_numbers_;
    std::set<std::string> unlinked_names_;
    std::optional<std::uint32_t> last_number_;
    std::pair<std::unordered_multimap<std::uint32_t, std::size_t>::const_iterator,
              std::unordered_multimap<std::uint32_t, std::size_t>::const_iterator>
        last_numbered_;
};

}  // namespace

void ground_by_day(std::span<const GroundDay> days, std::int32_t time_count, std::vector<float>& by_day) {
    by_day.assign(static_cast<std::size_t>(time_count), std::numeric_limits<float>::quiet_NaN());
    for (const GroundDay& day : days) {
        if (day.index <= time_count) by_day[static_cast<std::size_t>(day.index - 1)] = day.mean;
    }
}

GroundData::GroundData(const GroundOptions& options, const std::vector<ListedSite>& sites, const std::vector<ListColumn>& columns,
                       std::int32_t last_index)
    : days_(sites.size()) {
    SiteLinks links;
    if (const ListColumn* ids = id_column(columns)) {
        for (std::size_t i = 0; i < sites.size(); ++i) {
            if (const std::optional<std::uint32_t> number = id_number(ids->values[i])) links.by_number.emplace(*number, i);
        }
    }
    for (std::size_t i = 0; i < sites.size(); ++i) links.by_name.emplace(sites[i].name, i);

    GroundCollector collected(links, sites.size(), options, last_index);
    const TakeGroundRecord take = [&](const GroundRecord& record) { collected.take(record); };
    for (const std::string& path : options.files) {
        GroundCollector second_half(links, sites.size(), options, last_index);
        const TakeGroundRecord take_second = [&](const GroundRecord& record) { second_half.take(record); };
        if (read_ground_file(path, take, &take_second)) collected.append(std::move(second_half));
    }

    std::vector<std::vector<GroundCollector::Value>>& values = collected.values();
    std::vector<std::string> without_data;
    std::size_t sites_without_data = 0;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        // A day's values are summed in the order they were read: the same mean on every machine.
        const auto by_index = [](const GroundCollector::Value& a, const GroundCollector::Value& b) { return a.index < b.index; };
        if (!std::is_sorted(values[i].begin(), values[i].end(), by_index)) std::stable_sort(values[i].begin(), values[i].end(), by_index);
        // Memory touched for the first time is dear: the days are placed once, in room
        // made for as many as there are values.
        days_[i].reserve(values[i].size());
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
    if (const std::size_t not_measured = collected.not_measured(); not_measured > 0)
        warnings_.push_back(warning_line(std::to_string(not_measured) + " ground values of 0 or below are no measurement; left out"));
    if (const std::size_t outside = collected.outside(); outside > 0) {
        warnings_.push_back(warning_line(std::to_string(outside) + " ground values lie on days outside the series' dates (" + epoch_iso_date +
                                         " on, " + std::to_string(last_index) + " days); left out"));
    }
    if (const std::size_t unlinked = collected.unlinked_numbers().size() + collected.unlinked_names().size(); unlinked > 0) {
        std::vector<std::string> stations;
        for (const std::uint32_t number : collected.unlinked_numbers()) {
            if (stations.size() < named_in_warning) stations.push_back(std::to_string(number));
        }
        for (const std::string& name : collected.unlinked_names()) {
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
