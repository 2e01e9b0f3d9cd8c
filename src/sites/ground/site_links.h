// SPDX-License-Identifier: Apache-2.0
// How the list's sites link to ground stations: by station id, in the list's id
// columns, or by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sites/ground/ground_record.h"
#include "sites/list/site_list.h"

namespace ozone {

// A header as the ground data's columns are matched: letter case, blanks, hyphens,
// underscores and units in parentheses or brackets ignored ("WOUDC ID",
// "woudc-id", "Total ozone (DU)").
std::string header_words(std::string_view header);

// A station id as ids are compared: all digits, as a number ("007" is 7); anything
// else as text in any letter case.
struct StationKey {
    bool is_number;
    std::uint32_t number;
    std::string text;  // lower case
};
std::optional<StationKey> station_key(std::string_view id);

class SiteLinks {
public:
    // The links of `sites`: by every column of `columns` whose header is a station
    // id's (woudc_id, platform_id, gaw_id, station_id or id, in any case, with
    // blanks, hyphens, underscores or units), or by the one `link_column` names;
    // and by the sites' names. Throws RunFailure (status 4) when `link_column` names
    // no column of the list.
    SiteLinks(const std::vector<ListedSite>& sites, const std::vector<ListColumn>& columns, const std::optional<std::string>& link_column);

    // The sites of `record`'s station, each once, into `sites` (emptied first).
    void sites_of(const GroundRecord& record, std::vector<std::uint32_t>& sites) const;

    // What the list links by, for the message when nothing links: its id columns
    // with a few of their values, or that it has none.
    std::string description() const;
    // Each site's id as the list gives it: in the first of its link columns that has
    // one; empty where none does.
    const std::vector<std::string>& site_ids() const { return site_ids_; }

private:
    std::unordered_multimap<std::uint32_t, std::uint32_t> by_number_;
    std::unordered_multimap<std::string, std::uint32_t> by_text_;
    std::unordered_map<std::string, std::uint32_t> by_name_;
    std::vector<std::string> column_headers_;
    std::vector<std::string> some_ids_;
    std::vector<std::string> site_ids_;
};

// The text a message shows for a ground station: its number, its code or its name.
std::string station_shown(const GroundRecord& record);

}  // namespace ozone
