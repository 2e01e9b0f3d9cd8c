// SPDX-License-Identifier: Apache-2.0
// Ground files read, their records linked to the list's sites and gathered into
// daily means.
#include "sites/ground/ground_data.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "io/file_identity.h"
#include "io/system.h"
#include "series/calendar.h"
#include "series/series_file.h"
#include "sites/ground/ground_file.h"
#include "sites/ground/site_links.h"
#include "text/characters.h"
#include "text/failure.h"

namespace ozone {
namespace {

// How many stations or sites a summary warning names.
constexpr std::size_t named_in_warning = 5;

// A value's site and kind of instrument share 30 bits of a word with its observation.
constexpr std::size_t ground_site_limit = (std::size_t{1} << 30) / instrument_count;
static_assert(static_cast<std::size_t>(Observation::unknown) < 4);

std::string named(const std::vector<std::string>& names, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
    if (count > names.size()) text += ", ...";
    return text;
}

// What the readers of the ground files gather: every value kept, with its site, in
// the order read, and what is left out. Memory grows with the values kept, not with
// the files or the sites. A file read by two readers at once has a second collector
// for its second half, whose values then follow the first's.
class GroundCollector {
public:
    // Twelve bytes a value: the site and kind share a word with how it was observed.
    struct Value {
        std::uint32_t key;  // (site * instrument_count + kind) * 4 + observation
        std::int32_t index;
        float o3;

        std::uint32_t site() const { return key >> 2; }
        Observation observation() const { return static_cast<Observation>(key & 3); }
    };

    GroundCollector(const SiteLinks& links, const GroundOptions& options, std::int32_t last_index)
        : links_(links), options_(options), last_index_(last_index) {}

    void take(const GroundRecord& record) {
        if (options_.direct_sun_only && record.observation != Observation::direct_sun && record.observation != Observation::unknown) return;
        if (options_.instrument && record.instrument != *options_.instrument) return;
        const bool plain_number = !record.by_name && record.station_code.empty() && record.gaw_code.empty();
        // Files hold a station's records together: a number's sites are looked up once a run.
        if (!plain_number || last_number_ != record.station_number) {
            links_.sites_of(record, sites_);
            last_number_ = plain_number ? std::optional(record.station_number) : std::nullopt;
        }
        if (sites_.empty()) {
            if (record.by_name || !record.station_code.empty()) {
                unlinked_texts_.insert(station_shown(record));
            } else {
                unlinked_numbers_.insert(record.station_number);
            }
            return;
        }
        linked_any_ = true;
        if (!(record.o3 > 0.0f)) {
            ++not_measured_;
            return;
        }
        if (record.o3 < options_.range.min || record.o3 > options_.range.max) {
            ++out_of_range_;
            return;
        }
        const std::int32_t index = day_index(record.year, julianday(record.year, record.month, record.day));
        if (index < 1 || index > last_index_) {
            ++outside_;
            return;
        }
        if (!options_.period.holds(index)) return;
        // The series may end before the last day kept: how many values each later day
        // holds is counted, for the warning once the series' days are known.
        if (index > last_merged_day_index) {
            if (late_counts_.empty()) late_counts_.resize(static_cast<std::size_t>(last_index_ - last_merged_day_index));
            ++late_counts_[static_cast<std::size_t>(index - last_merged_day_index - 1)];
        }
        // Each site keeps a series of each kind of instrument.
        const auto kind = static_cast<std::uint32_t>(record.instrument);
        const auto observation = static_cast<std::uint32_t>(record.observation);
        for (const std::uint32_t site : sites_)
            values_.push_back({(site * static_cast<std::uint32_t>(instrument_count) + kind) << 2 | observation, index, record.o3});
    }

    // What `later`, a later reader's collector, gathered joins this one's, after it.
    void add(GroundCollector&& later) {
        values_.insert(values_.end(), later.values_.begin(), later.values_.end());
        later.values_ = {};
        not_measured_ += later.not_measured_;
        out_of_range_ += later.out_of_range_;
        outside_ += later.outside_;
        if (!later.late_counts_.empty()) {
            if (late_counts_.empty()) late_counts_.resize(later.late_counts_.size());
            for (std::size_t day = 0; day < late_counts_.size(); ++day) late_counts_[day] += later.late_counts_[day];
        }
        unlinked_numbers_.merge(later.unlinked_numbers_);
        unlinked_texts_.merge(later.unlinked_texts_);
        linked_any_ = linked_any_ || later.linked_any_;
    }

    std::vector<Value>& values() { return values_; }
    std::size_t not_measured() const { return not_measured_; }
    std::size_t out_of_range() const { return out_of_range_; }
    std::size_t outside() const { return outside_; }
    std::vector<std::size_t>& late_counts() { return late_counts_; }
    // Ground stations without a site, by number or by code or name as shown, in
    // order for the warning.
    const std::set<std::uint32_t>& unlinked_numbers() const { return unlinked_numbers_; }
    const std::set<std::string>& unlinked_texts() const { return unlinked_texts_; }
    bool linked_any() const { return linked_any_; }

private:
    const SiteLinks& links_;
    const GroundOptions& options_;
    std::int32_t last_index_;
    std::vector<Value> values_;
    std::size_t not_measured_ = 0;
    std::size_t out_of_range_ = 0;
    std::size_t outside_ = 0;
    std::vector<std::size_t> late_counts_;  // values of each day after the last merged day
    std::set<std::uint32_t> unlinked_numbers_;
    std::set<std::string> unlinked_texts_;
    bool linked_any_ = false;
    std::optional<std::uint32_t> last_number_;  // whose sites `sites_` holds
    std::vector<std::uint32_t> sites_;          // the record's sites
};

using Value = GroundCollector::Value;

// A site's days from its values in the order read: each day's values summed in that
// order, the same mean on every machine.
class DailyMeans {
public:
    explicit DailyMeans(std::vector<GroundDay>& days) : days_(days) {}

    void add(const Value& value) {
        if (count_ > 0 && value.index != index_) end_day();
        const Observation observation = value.observation();
        // A day observed in several ways is neither a direct-sun nor a zenith-sky day.
        observation_ = count_ == 0 || observation == observation_ ? observation : Observation::other;
        index_ = value.index;
        sum_ += static_cast<double>(value.o3);
        ++count_;
    }

    // The day at hand's mean joins the days: at a new day, and once after the last value.
    void end_day() {
        if (count_ == 0) return;
        days_.push_back({index_, static_cast<float>(sum_ / static_cast<double>(count_)),
                         static_cast<std::uint16_t>(std::min<std::size_t>(count_, 65535)), observation_});
        sum_ = 0.0;
        count_ = 0;
    }

private:
    std::vector<GroundDay>& days_;
    std::int32_t index_ = 0;
    double sum_ = 0.0;
    std::size_t count_ = 0;
    Observation observation_ = Observation::unknown;
};

// The days of a site from its `values`, in the order read: a station's records come
// in date order in nearly every file, and are then taken as they are; otherwise they
// are put in date order first, keeping the order read within a day.
std::vector<GroundDay> daily_means(std::span<Value> values) {
    std::vector<GroundDay> days;
    if (values.empty()) return days;
    const auto by_index = [](const Value& a, const Value& b) { return a.index < b.index; };
    if (!std::is_sorted(values.begin(), values.end(), by_index)) std::stable_sort(values.begin(), values.end(), by_index);
    // Memory touched for the first time is dear: the days are placed once, in room made
    // for as many as there are values.
    days.reserve(values.size());
    DailyMeans means(days);
    for (const Value& value : values) means.add(value);
    means.end_day();
    return days;
}

// Every site's days from the values gathered, which are freed: the values grouped by
// site, each site's in the order read, then the sites shared between this thread and
// one more, each with about half of the values (placing the days touches fresh
// memory, which costs as much again as the sums).
std::vector<std::vector<GroundDay>> sites_daily_means(std::vector<Value>&& gathered, std::size_t site_count) {
    std::vector<std::size_t> site_start(site_count + 1, 0);
    for (const Value& value : gathered) ++site_start[value.site() + 1];
    for (std::size_t site = 0; site < site_count; ++site) site_start[site + 1] += site_start[site];
    std::vector<Value> by_site(gathered.size());
    {
        std::vector<std::size_t> next(site_start.begin(), site_start.end() - 1);
        for (const Value& value : gathered) by_site[next[value.site()]++] = value;
        gathered = {};
    }
    std::vector<std::vector<GroundDay>> days(site_count);
    // The second thread's share: the sites from `split` on.
    std::size_t split = 0;
    while (split < site_count && 2 * site_start[split] < by_site.size()) ++split;
    const auto place = [&](std::size_t first, std::size_t end) {
        for (std::size_t site = first; site < end; ++site) {
            days[site] = daily_means(std::span(by_site).subspan(site_start[site], site_start[site + 1] - site_start[site]));
        }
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

std::string range_text(const GroundRange& range) {
    const auto shortest = [](double value) {
        char text[32];
        return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
    };
    return shortest(range.min) + " to " + shortest(range.max);
}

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
    if (sites.size() >= ground_site_limit) {
        throw run_failure(exit_status::bad_input, "ground data can be linked to at most " + std::to_string(ground_site_limit - 1) +
                                                      " sites; the list has " + std::to_string(sites.size()));
    }
    const SiteLinks links(sites, columns, options.link_column);
    ids_ = links.site_ids();

    // Every file once: one named twice, or by two names, would count each record twice.
    GroundCollector collected(links, options, last_index);
    std::vector<std::string> uncoded;
    std::size_t uncoded_files = 0;
    std::unordered_map<FileIdentity, const std::string*, FileIdentityHash> read_files;
    for (const std::string& path : options.files) {
        if (const std::optional<FileIdentity> identity = identity_at(path)) {
            if (const auto [earlier, first] = read_files.emplace(*identity, &path); !first) {
                warnings_.push_back(warning_line("the ground data " + path + " is the same file as " + *earlier->second + "; read once"));
                continue;
            }
        }
        GroundCollector second_half(links, options, last_index);
        // Whether the file says how any value was observed, for --ground-obs.
        bool coded = false;
        bool second_coded = false;
        const TakeGroundRecord take = [&](const GroundRecord& record) {
            coded = coded || record.observation != Observation::unknown;
            collected.take(record);
        };
        const TakeGroundRecord take_second = [&](const GroundRecord& record) {
            second_coded = second_coded || record.observation != Observation::unknown;
            second_half.take(record);
        };
        if (read_ground_file(path, take, &take_second)) {
            collected.add(std::move(second_half));
            coded = coded || second_coded;
        }
        if (options.direct_sun_only && !coded && ++uncoded_files <= named_in_warning) uncoded.push_back(path);
    }
    if (uncoded_files > 0) {
        warnings_.push_back(warning_line(std::to_string(uncoded_files) + " ground files say of no value how it was observed (" +
                                         named(uncoded, uncoded_files) +
                                         "): --ground-obs direct-sun did not apply to them, and all their values are kept"));
    }
    not_measured_ = collected.not_measured();
    out_of_range_ = collected.out_of_range();
    range_ = options.range;
    outside_ = collected.outside();
    late_counts_ = std::move(collected.late_counts());
    const std::set<std::uint32_t>& unlinked_numbers = collected.unlinked_numbers();
    const std::set<std::string>& unlinked_texts = collected.unlinked_texts();
    const std::size_t unlinked = unlinked_numbers.size() + unlinked_texts.size();
    std::vector<std::string> stations;
    for (const std::uint32_t number : unlinked_numbers) {
        if (stations.size() < named_in_warning) stations.push_back(std::to_string(number));
    }
    for (const std::string& text : unlinked_texts) {
        if (stations.size() < named_in_warning) stations.push_back(text);
    }
    // Ground data of which nothing links would give a comparison of no pairs: a
    // list whose ids are in a column of another name, or of another kind of id.
    if (!collected.linked_any() && unlinked > 0) {
        throw run_failure(exit_status::bad_input, "not one ground station links to a site of the list: " + links.description() +
                                                      "; the ground data holds the stations " + named(stations, unlinked));
    }
    if (unlinked > 0) {
        unlinked_warning_ = warning_line(std::to_string(unlinked) + " ground stations have no site in the list (" + named(stations, unlinked) +
                                         "); their data is left out");
    }
    days_ = sites_daily_means(std::move(collected.values()), sites.size() * instrument_count);
    for (std::size_t series = 0; series < days_.size(); ++series) {
        if (!days_[series].empty()) kinds_[series % instrument_count] = true;
    }

    std::vector<std::string> without_data;
    std::size_t sites_without_data = 0;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (!has_data(i) && ++sites_without_data <= named_in_warning) without_data.push_back("'" + sites[i].name + "'");
    }
    if (sites_without_data > 0) {
        without_data_warning_ = warning_line(std::to_string(sites_without_data) + " sites of the list have no ground data (" +
                                             named(without_data, sites_without_data) + ")");
    }
}

std::size_t GroundData::sites_with_data() const {
    std::size_t count = 0;
    for (std::size_t site = 0; site < days_.size() / instrument_count; ++site) count += has_data(site) ? 1u : 0u;
    return count;
}

bool GroundData::has_data(std::size_t site) const {
    for (std::size_t kind = 0; kind < instrument_count; ++kind) {
        if (!days_[site * instrument_count + kind].empty()) return true;
    }
    return false;
}

std::vector<Instrument> GroundData::instruments() const {
    std::vector<Instrument> present;
    for (std::size_t kind = 0; kind < instrument_count; ++kind) {
        if (kinds_[kind]) present.push_back(static_cast<Instrument>(kind));
    }
    return present;
}

std::vector<std::string> GroundData::warnings(std::int32_t time_count) const {
    std::vector<std::string> warnings = warnings_;
    if (not_measured_ > 0)
        warnings.push_back(warning_line(std::to_string(not_measured_) + " ground values of 0 or below are no measurement; left out"));
    if (out_of_range_ > 0) {
        warnings.push_back(warning_line(std::to_string(out_of_range_) + " ground values lie outside " + range_text(range_) +
                                        " DU, the plausible range (--ground-range); left out"));
    }
    std::size_t outside = outside_;
    for (std::size_t day = static_cast<std::size_t>(std::max(time_count - last_merged_day_index, 0)); day < late_counts_.size(); ++day) {
        outside += late_counts_[day];
    }
    if (outside > 0) {
        warnings.push_back(warning_line(std::to_string(outside) + " ground values lie on days outside the series, " + epoch_iso_date + " to " +
                                        iso_date_of_index(time_count) + "; left out"));
    }
    if (!unlinked_warning_.empty()) warnings.push_back(unlinked_warning_);
    if (!without_data_warning_.empty()) warnings.push_back(without_data_warning_);
    return warnings;
}

}  // namespace ozone
