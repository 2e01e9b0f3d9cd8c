// SPDX-License-Identifier: Apache-2.0
// Station ids compared as numbers or as text in any case, from the list's id columns.
#include "sites/ground/site_links.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/characters.h"
#include "text/failure.h"

namespace ozone {
namespace {

// How many ids a message shows.
constexpr std::size_t shown_ids = 5;

// The header_words forms of the station-id headers; without --link, every column whose header
// reduces to one of these links, so "WOUDC_ID" and "gaw-id" both qualify.
constexpr std::array<std::string_view, 5> link_keys = {"woudcid", "platformid", "gawid", "stationid", "id"};

}  // namespace

// Trims the header, then drops one trailing "(...)" and then one trailing "[...]", but only when
// the opening mark is not the header's first character, so "(id)" keeps its text. Blanks, hyphens
// and underscores go, and letters are lowered: "Total ozone (DU)" gives "totalozone".
std::string header_words(std::string_view header) {
    header = trimmed(header);
    for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
        if (!header.ends_with(close)) continue;
        if (const std::size_t start = header.rfind(open); start != std::string_view::npos && start > 0) header = header.substr(0, start);
    }
    std::string key;
    for (const char c : header) {
        if (c != ' ' && c != '\t' && c != '-' && c != '_') key += lower(c);
    }
    return key;
}

// Empty after trimming gives no key. An all-digit id becomes a number; "000" leaves no digits
// after its zeros and reads as 0, and "007" reads as 7.
std::optional<StationKey> station_key(std::string_view id) {
    id = trimmed(id);
    if (id.empty()) return std::nullopt;
    if (std::all_of(id.begin(), id.end(), is_digit)) {
        // Leading zeros say nothing: only the digits after them can overflow.
        const std::string_view digits = id.substr(std::min(id.find_first_not_of('0'), id.size()));
        // Nine digits reach at most 999999999, below the uint32 maximum of 4294967295, so the sum
        // cannot wrap; ten or more fall through to text.
        if (digits.size() <= 9) {
            std::uint32_t number = 0;
            for (const char c : digits) number = number * 10 + static_cast<std::uint32_t>(c - '0');
            return StationKey{true, number, {}};
        }
    }
    // Text keys keep leading zeros, so the long ids "01234567890" and "1234567890" stay different,
    // while "ABC" and "abc" meet.
    return StationKey{false, 0, lower_case(id)};
}

// Each linking column is read by site index, so every column's values must hold one entry per
// site. The multimaps keep every site of a repeated id.
SiteLinks::SiteLinks(const std::vector<ListedSite>& sites, const std::vector<ListColumn>& columns, const std::optional<std::string>& link_column) {
    std::vector<const ListColumn*> linking;
    for (const ListColumn& column : columns) {
        const std::string key = header_words(column.header);
        const bool named = link_column ? key == header_words(*link_column) : std::find(link_keys.begin(), link_keys.end(), key) != link_keys.end();
        if (named) linking.push_back(&column);
    }
    // Only a named --link column must exist; without one, a list with no id column is allowed and
    // description() says so.
    if (link_column && linking.empty()) {
        std::string headers;
        for (const ListColumn& column : columns) headers += (headers.empty() ? "'" : ", '") + quoted_text(column.header) + "'";
        throw run_failure(exit_status::bad_input, "--link " + quoted_text(*link_column) + ": the list has no such column" +
                                                      (headers.empty() ? std::string(" (it has none besides the name and coordinates)")
                                                                       : "; its other columns are " + headers));
    }
    // One entry per site, so site_ids() can be indexed by site even where no column gives an id.
    site_ids_.resize(sites.size());
    for (const ListColumn* column : linking) {
        column_headers_.push_back("'" + quoted_text(column->header) + "'");
        for (std::size_t site = 0; site < sites.size(); ++site) {
            const std::optional<StationKey> key = station_key(column->values[site]);
            if (!key) continue;
            // Columns are visited in list order, so the first column with an id for this site
            // gives its shown id.
            if (site_ids_[site].empty()) site_ids_[site] = trimmed(column->values[site]);
            // Up to five ids across all columns, in the order met, kept for description().
            if (some_ids_.size() < shown_ids) some_ids_.push_back(quoted_text(trimmed(column->values[site])));
            if (key->is_number) {
                by_number_.emplace(key->number, static_cast<std::uint32_t>(site));
            } else {
                by_text_.emplace(key->text, static_cast<std::uint32_t>(site));
            }
        }
    }
    // emplace keeps an existing entry, so of two sites with one name only the first is found by
    // name.
    for (std::size_t site = 0; site < sites.size(); ++site) by_name_.emplace(sites[site].name, static_cast<std::uint32_t>(site));
}

// A record by name finds at most one site. Otherwise its code, or its number where the code is
// empty, and its GAW code are each looked up.
void SiteLinks::sites_of(const GroundRecord& record, std::vector<std::uint32_t>& sites) const {
    sites.clear();
    if (record.by_name) {
        if (const auto named = by_name_.find(std::string(record.station_name)); named != by_name_.end()) sites.push_back(named->second);
        return;
    }
    const auto add_key = [&](const StationKey& key) {
        if (key.is_number) {
            for (auto [site, end] = by_number_.equal_range(key.number); site != end; ++site) sites.push_back(site->second);
        } else {
            for (auto [site, end] = by_text_.equal_range(key.text); site != end; ++site) sites.push_back(site->second);
        }
    };
    if (record.station_code.empty()) {
        add_key({true, record.station_number, {}});
    } else if (const std::optional<StationKey> key = station_key(record.station_code)) {
        add_key(*key);
    }
    if (const std::optional<StationKey> key = station_key(record.gaw_code)) add_key(*key);
    // A site that the id and the GAW code both name takes each value once.
    std::sort(sites.begin(), sites.end());
    sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
}

// Shown when no record links; "all empty" means the id columns exist but no site has a value in
// them.
std::string SiteLinks::description() const {
    if (column_headers_.empty()) {
        return "the list has no column of station ids (woudc_id, platform_id, gaw_id, station_id or id; --link COLUMN names another), and no "
               "site is named as a ground station is";
    }
    std::string headers;
    for (const std::string& header : column_headers_) headers += (headers.empty() ? "" : ", ") + header;
    std::string ids;
    for (const std::string& id : some_ids_) ids += (ids.empty() ? "" : ", ") + id;
    return "the list links by its column" + std::string(column_headers_.size() > 1 ? "s " : " ") + headers + " (" +
           (ids.empty() ? std::string("all empty") : ids + ", ...") + ")";
}

// A name is shown in quotes, a code as given, else the number.
std::string station_shown(const GroundRecord& record) {
    if (record.by_name) return "'" + quoted_text(record.station_name) + "'";
    if (!record.station_code.empty()) return quoted_text(record.station_code);
    return std::to_string(record.station_number);
}

}  // namespace ozone
