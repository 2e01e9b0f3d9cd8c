// SPDX-License-Identifier: Apache-2.0
// Ground files read, their records linked to the list's sites and gathered into
// daily means.
#include "sites/ground/ground_data.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "io/system.h"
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
// at once has a collector for each; the second's values follow the first's.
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

    // What `later`, a later reader's collector, left out joins what this one did; its
    // values stay with it.
    void add_counts(GroundCollector& later) {
        not_measured_ += later.not_measured_;
        outside_ += later.outside_;
        unlinked_numbers_.merge(later.unlinked_numbers_);
        unlinked_names_.merge(later.unlinked_names_);
    }

    std::size_t site_count() const { return values_.size(); }
    std::vector<Value>& values_of(std::size_t site) { return values_[site]; }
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

// A site's days from its values in the order read: each day's values summed in that
// order, the same mean on every machine.
class DailyMeans {
public:
    explicit DailyMeans(std::vector<GroundDay>& days) : days_(days) {}

    void add(const GroundCollector::Value& value) {
        if (count_ > 0 && value.index != index_) end_day();
        index_ = value.index;
        sum_ += static_cast<double>(value.o3);
        ++count_;
    }

    // The day at hand's mean joins the days: at a new day, and once after the last value.
    void end_day() {
        if (count_ == 0) return;
        days_.push_back(
            {index_, static_cast<float>(sum_ / static_cast<double>(count_)), static_cast<std::uint16_t>(std::min<std::size_t>(count_, 65535))});
        sum_ = 0.0;
        count_ = 0;
    }

private:
    std::vector<GroundDay>& days_;
    std::int32_t index_ = 0;
    double sum_ = 0.0;
    std::size_t count_ = 0;
};

// The days of site `site` from what every collector gathered for it, in order: a
// station's records come in date order in nearly every file, and are then taken as
// they are; otherwise they are put in date order first, keeping the order read within
// a day. The collectors' values of the site are freed.
std::vector<GroundDay> daily_means(std::deque<GroundCollector>& collectors, std::size_t site) {
    using Value = GroundCollector::Value;
    const auto by_index = [](const Value& a, const Value& b) { return a.index < b.index; };
    std::size_t count = 0;
    bool in_order = true;
    const Value* last = nullptr;
    for (GroundCollector& collector : collectors) {
        const std::vector<Value>& values = collector.values_of(site);
        if (values.empty()) continue;
        count += values.size();
        in_order = in_order && (last == nullptr || last->index <= values.front().index) && std::is_sorted(values.begin(), values.end(), by_index);
        last = &values.back();
    }
    std::vector<GroundDay> days;
    if (count == 0) return days;
    // Memory touched for the first time is dear: the days are placed once, in room made
    // for as many as there are values.
    days.reserve(count);
    DailyMeans means(days);
    if (in_order) {
        for (GroundCollector& collector : collectors) {
            for (const Value& value : collector.values_of(site)) means.add(value);
        }
    } else {
        std::vector<Value> all;
        all.reserve(count);
        for (GroundCollector& collector : collectors) all.insert(all.end(), collector.values_of(site).begin(), collector.values_of(site).end());
        std::stable_sort(all.begin(), all.end(), by_index);
        for (const Value& value : all) means.add(value);
    }
    means.end_day();
    for (GroundCollector& collector : collectors) collector.values_of(site) = {};
    return days;
}

// Every site's days, the sites shared between this thread and one more, each with
// about half of the values: placing the days touches fresh memory, which costs
// as much again as the sums.
std::vector<std::vector<GroundDay>> sites_daily_means(std::deque<GroundCollector>& collectors) {
    const std::size_t site_count = collectors.front().site_count();
    std::vector<std::vector<GroundDay>> days(site_count);
    std::size_t total = 0;
    for (GroundCollector& collector : collectors) {
        for (std::size_t site = 0; site < site_count; ++site) total += collector.values_of(site).size();
    }
    // The second thread's share: the sites from `split` on.
    std::size_t split = 0;
    for (std::size_t before = 0; split < site_count && 2 * before < total; ++split) {
        for (GroundCollector& collector : collectors) before += collector.values_of(split).size();
    }
    const auto place = [&](std::size_t first, std::size_t end) {
        for (std::size_t site = first; site < end; ++site) days[site] = daily_means(collectors, site);
    };
    std::exception_ptr second_failure;
    std::thread second;
    try {
        second = sys::start_thread([&] {
            try {
                place(split, site_count);
            } catch (...) {
                second_failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        place(0, site_count);
        return days;
    }
    try {
        place(0, split);
    } catch (...) {
        second.join();
        throw;
    }
    second.join();
    if (second_failure) std::rethrow_exception(second_failure);
    return days;
}

}  // namespace

std::size_t first_ground_day(std::span<const GroundDay> days, std::size_t hint, std::int32_t index) {
    std::size_t low = hint <= days.size() && (hint == 0 || days[hint - 1].index < index) ? hint : 0;
    std::size_t step = 1;
    while (low + step <= days.size() && days[low + step - 1].index < index) {
        low += step;
        step *= 2;
    }
    const auto end = days.begin() + static_cast<std::ptrdiff_t>(std::min(low + step - 1, days.size()));
    const auto first =
        std::partition_point(days.begin() + static_cast<std::ptrdiff_t>(low), end, [&](const GroundDay& day) { return day.index < index; });
    return static_cast<std::size_t>(first - days.begin());
}

void ground_by_day(std::span<const GroundDay> days, std::int32_t time_count, std::vector<float>& by_day) {
    by_day.assign(static_cast<std::size_t>(time_count), std::numeric_limits<float>::quiet_NaN());
    for (const GroundDay& day : days) {
        if (day.index <= time_count) by_day[static_cast<std::size_t>(day.index - 1)] = day.mean;
    }
}

GroundData::GroundData(const GroundOptions& options, const std::vector<ListedSite>& sites, const std::vector<ListColumn>& columns,
                       std::int32_t last_index) {
    SiteLinks links;
    if (const ListColumn* ids = id_column(columns)) {
        for (std::size_t i = 0; i < sites.size(); ++i) {
            if (const std::optional<std::uint32_t> number = id_number(ids->values[i])) links.by_number.emplace(*number, i);
        }
    }
    for (std::size_t i = 0; i < sites.size(); ++i) links.by_name.emplace(sites[i].name, i);

    // One collector for each reader, in the order of what they read.
    std::deque<GroundCollector> collectors;
    for (const std::string& path : options.files) {
        GroundCollector& first_half = collectors.emplace_back(links, sites.size(), options, last_index);
        GroundCollector second_half(links, sites.size(), options, last_index);
        const TakeGroundRecord take = [&](const GroundRecord& record) { first_half.take(record); };
        const TakeGroundRecord take_second = [&](const GroundRecord& record) { second_half.take(record); };
        if (read_ground_file(path, take, &take_second)) collectors.push_back(std::move(second_half));
    }
    GroundCollector& collected = collectors.front();
    for (std::size_t c = 1; c < collectors.size(); ++c) collected.add_counts(collectors[c]);
    days_ = sites_daily_means(collectors);

    std::vector<std::string> without_data;
    std::size_t sites_without_data = 0;
    for (std::size_t i = 0; i < sites.size(); ++i) {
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
