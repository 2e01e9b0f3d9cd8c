// SPDX-License-Identifier: Apache-2.0
// Finding the list's columns by their headers, and rows that do not fit them.
#include "sites/list/list_columns.h"

#include <algorithm>
#include <array>
#include <optional>

#include "text/characters.h"

namespace ozone {
namespace {

// A header as it is matched: letter case, blanks and units ("Lat (°N)", "Höhe [m]")
// ignored.
std::string header_key(std::string_view header) {
    header = trimmed(header);
    for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
        if (header.empty() || header.back() != close) continue;
        if (const std::size_t start = header.rfind(open); start != std::string_view::npos && start > 0) header = header.substr(0, start);
    }
    std::string key;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (is_blank(header[i])) continue;
        // The capital umlauts of German headers, in UTF-8: Ä Ö Ü to ä ö ü.
        if (header[i] == '\xC3' && i + 1 < header.size() && (header[i + 1] == '\x84' || header[i + 1] == '\x96' || header[i + 1] == '\x9C')) {
            key += '\xC3';
            key += static_cast<char>(header[++i] + 0x20);
            continue;
        }
        key += lower(header[i]);
    }
    return key;
}

// The header names each column may have, the most likely first: a header that
// matches an earlier name wins over one that matches a later name.
struct ColumnNames {
    const char* label;
    std::vector<std::string> names;
};

std::vector<ColumnNames> column_names(const std::optional<std::array<std::string, 3>>& given) {
    if (given) return {{"name", {header_key((*given)[0])}}, {"lat", {header_key((*given)[1])}}, {"lon", {header_key((*given)[2])}}};
    return {{"name", {"name", "stationname", "station", "site"}},
            {"lat", {"lat", "latitude", "lat_deg", "breite"}},
            {"lon", {"lon", "longitude", "long", "lng", "lon_deg", "l\xC3\xA4nge", "laenge"}}};
}

bool is_whole_number(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A header without a comma that holds another separator reads as one column.
std::string other_separator_problem(const CsvRow& header) {
    if (header.size() != 1) return {};
    const std::string& text = header.front().text;
    for (const auto& [separator, shown] : {std::pair{';', "';'"}, std::pair{'\t', "a tab"}}) {
        if (text.find(separator) == std::string::npos) continue;
        return std::string("the list seems to use ") + shown + " as its separator, so the header reads as the one column '" + text +
               "' (--separator sets it)";
    }
    return {};
}

Columns find_columns(const CsvRow& header, const ListText& list, const ListShape& shape) {
    const std::vector<ColumnNames> wanted = column_names(shape.columns);
    std::array<std::optional<std::size_t>, 3> found;
    std::array<std::size_t, 3> rank{};
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string key = header_key(header[i].text);
        for (std::size_t c = 0; c < wanted.size(); ++c) {
            const auto match = std::find(wanted[c].names.begin(), wanted[c].names.end(), key);
            if (match == wanted[c].names.end()) continue;
            const auto match_rank = static_cast<std::size_t>(match - wanted[c].names.begin());
            // Two columns of a coordinate would leave the site to chance; of names,
            // the likelier header wins and the other is one of the list's columns.
            const bool coordinate = c > 0;
            if (found[c] && (coordinate || rank[c] == match_rank)) {
                throw list.failure_at(header[i].offset, "a second '" + std::string(wanted[c].label) + "' column");
            }
            if (!found[c] || match_rank < rank[c]) {
                found[c] = i;
                rank[c] = match_rank;
            }
        }
    }
    std::string missing;
    for (std::size_t c = 0; c < wanted.size(); ++c) {
        if (found[c]) continue;
        std::string spellings;
        for (const std::string& name : wanted[c].names) spellings += (spellings.empty() ? "" : ", ") + name;
        missing += std::string(missing.empty() ? "the header names no '" : " and no '") + wanted[c].label + "' column (" + spellings + ")";
    }
    if (missing.empty()) return {*found[0], *found[1], *found[2]};
    if (const std::string problem = other_separator_problem(header); !problem.empty()) throw list.failure_at(header.front().offset, problem);
    std::string headers;
    for (const CsvField& field : header) headers += (headers.empty() ? "'" : ", '") + quoted_text(field.text) + "'";
    throw list.failure_at(header.front().offset, missing + "; its columns are " + headers + " (--columns NAME,LAT,LON names others)");
}

// More fields than the header: decimal commas, most likely, when the row goes on in
// whole numbers from its latitude.
RunFailure surplus_fields(const CsvRow& row, std::size_t header_size, const Columns& columns, const ListText& list) {
    const long line = list.locate(row.front().offset).line;
    std::string problem =
        "line " + std::to_string(line) + " has " + std::to_string(row.size()) + " fields, the header " + std::to_string(header_size);
    const std::size_t first = std::min(columns.lat, columns.lon);
    const bool whole_numbers = std::all_of(row.begin() + static_cast<std::ptrdiff_t>(first), row.end(),
                                           [](const CsvField& field) { return !field.quoted && is_whole_number(field.text); });
    if (whole_numbers && first + 1 < row.size()) {
        const std::string& units = row[first].text;
        const std::string& decimals = row[first + 1].text;
        problem +=
            "; decimal commas? Quote such a number (\"" + units + "," + decimals + "\") or write it with a point (" + units + "." + decimals + ")";
    }
    return list.failure_at(row[header_size].offset, problem);
}

const CsvField& field_of(const CsvRow& row, std::size_t index, const char* what, const ListText& list) {
    if (index < row.size()) return row[index];
    const CsvField& last = row.back();
    throw list.failure_at(last.offset + last.source.size() + (last.quoted ? 2 : 0), std::string("the row has no ") + what + " value");
}

}  // namespace ozone
