// SPDX-License-Identifier: Apache-2.0
// Reading and checking the site list.
#include "sites/list/site_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

#include "sites/list/list_columns.h"
#include "sites/list/list_values.h"
#include "text/characters.h"
#include "text/field_parse.h"
#include "text/utf8.h"

namespace ozone {
namespace {

// The longest file name Linux file systems take, and what NAME.txt adds to a name.
constexpr std::size_t longest_file_name = 255;
// Appended to each name when --text writes its series file, so it counts toward the file-name
// limit below.
constexpr std::string_view series_suffix = ".txt";
// Applies only with `names_on_each_row`, where every CSV line of a site copies its name.
constexpr std::size_t longest_csv_name = 1000;

}  // namespace

// Returns an empty view when the name passes. The checks run in a fixed order: empty, control
// bytes, UTF-8, the CSV length, and last the file-name rules. Only that last group depends on
// `rules.file_names`.
std::string_view name_problem(std::string_view name, ListRules rules) {
    if (name.empty()) return "an empty name";
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Scans raw bytes before the UTF-8 check, so a control character is reported even in a
        // name that is also invalid UTF-8.
        const auto c = static_cast<unsigned char>(name[i]);
        // C0 controls, DEL, and the C1 controls U+0080 to U+009F (0xC2 0x80-0x9F).
        const bool c1 =
            c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F && static_cast<unsigned char>(name[i + 1]) >= 0x80;
        if (c < 0x20 || c == 0x7F || c1) return "a name holding a control character";
    }
    if (!is_valid_utf8(name)) return "a name that is not valid UTF-8";
    // A site's CSV lines are made whole in memory: some 20,000 of them, each with
    // the name.
    if (rules.names_on_each_row && name.size() > longest_csv_name) {
        return "a name longer than 1000 bytes (--csv repeats the name on each of the site's 20,000 or more lines)";
    }
    // Without --text, a name needs no file-name checks, so any length up to the CSV limit and any
    // leading '.' or slash passes.
    if (!rules.file_names) return {};
    // For example, a 251-byte name plus ".txt" is 255 and passes, while 252 bytes would give 256
    // and fails.
    if (name.size() + series_suffix.size() > longest_file_name) {
        return "a name longer than 251 bytes (NAME.txt may hold 255; --text makes each name a file name)";
    }
    if (name.front() == '.') return "a name starting with '.' (--text makes each name a file name)";
    if (name.find_first_of("/\\") != std::string_view::npos) return "a name holding '/' or '\\' (--text makes each name a file name)";
    return {};
}

// The failure points at the second site's name and quotes the first site's line.
RunFailure same_file_name(const ListedSite& first, const ListedSite& again) {
    return again.place.failure("the name '" + again.name + "' names the same file as '" + first.name + "' on line " +
                               std::to_string(first.place.line()) + " (the file system does not tell them apart)");
}

// Each row is checked fully as it is read, and the first failing row throws. The only exception is
// --strict's outside-grid refusals, which are gathered and thrown together after the last row.
std::vector<ListedSite> read_site_list(std::string_view text, std::string_view file_name, ListRules rules, std::vector<ListColumn>* other_columns,
                                       const ListShape& shape) {
    const ListText list(text, file_name);
    // A spreadsheet's export in its own code page (Windows-1252, say) would show
    // its names and headers garbled: it is refused at its first line that is not
    // UTF-8.
    if (!is_valid_utf8(text)) {
        // Walks the text line by line until the first line that fails UTF-8 on its own. A '\n' can
        // never sit inside a multi-byte sequence, so such a line always exists.
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); is_valid_utf8(text.substr(start, end - start)); end = text.find('\n', start)) start = end + 1;
        // That line must hold a byte of 0x80 or above, since pure ASCII is valid UTF-8. The
        // reported offset is the line's first such byte.
        std::size_t at = start;
        while (static_cast<unsigned char>(text[at]) < 0x80) ++at;
        throw list.failure_at(at, "not UTF-8; save it as CSV UTF-8");
    }
    const char separator = shape.separator ? *shape.separator : header_separator(text);
    const std::vector<CsvRow> rows = parse_csv(list, separator);
    if (rows.empty()) throw list.failure_at(0, "an empty list: no header and no site");
    const CsvRow& header = rows.front();
    // The header is checked before the row count, so a bad header is reported even in a list with
    // no sites.
    const Columns columns = find_columns(header, list, shape);
    if (rows.size() == 1) throw list.failure_at(header.front().offset, "an empty list: the header names no site");
    // Where each site's name stands, for diagnostics after the list is read.
    const std::shared_ptr<const ListText> kept_list = list.kept();
    // Header indexes of every column other than name, lat and lon, in header order;
    // `other_columns` follows this order.
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i != columns.name && i != columns.lat && i != columns.lon) others.push_back(i);
    }
    if (other_columns) {
        other_columns->clear();
        for (const std::size_t i : others) other_columns->push_back({header[i].text, {}});
    }

    std::vector<ListedSite> sites;
    // Keys are the names' exact bytes, so only byte-identical names count as duplicates here.
    std::unordered_map<std::string, long> line_of_name;
    // With --strict, every site outside the grid, told together once the list is read.
    struct Refused {
        std::size_t offset;
        long line;
        std::string name;
        std::string coordinates;
    };
    std::vector<Refused> refused_outside;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // Only surplus fields fail. A short row fails only if it lacks a required field, and
        // missing other columns become empty strings below.
        if (row.size() > header.size()) throw surplus_fields(row, header.size(), columns, list);
        const CsvField& name = field_of(row, columns.name, "name", list);
        const CsvField& lat = field_of(row, columns.lat, "latitude", list);
        const CsvField& lon = field_of(row, columns.lon, "longitude", list);
        if (const std::string_view problem = name_problem(name.text, rules); !problem.empty()) throw list.failure_at(name.offset, problem);
        const long line = list.locate(name.offset).line;
        // emplace keeps the first line, so the message always cites the name's first appearance.
        if (const auto [earlier, added] = line_of_name.emplace(name.text, line); !added) {
            throw list.failure_at(name.offset, "the name '" + name.text + "' again (first on line " + std::to_string(earlier->second) + ")");
        }
        // A decimal comma is allowed unless it could be the separator. So with ',' as separator,
        // "45,5" must be quoted, while with ';' it may stand bare.
        const bool lat_comma = separator != ',' || lat.quoted;
        const bool lon_comma = separator != ',' || lon.quoted;
        const float site_lat = read_coordinate(lat, "latitude", list, lat_comma);
        float site_lon = read_coordinate(lon, "longitude", list, lon_comma);
        // Taken before any west conversion; if the longitude is converted, this value moves into
        // `typed_east`.
        double typed_lon = typed_value(lon, site_lon, lon_comma);
        std::optional<double> typed_east;
        // No place on Earth: refused, rather than given the grid's edge.
        constexpr std::string_view no_longitude = "a longitude beyond 360 degrees east or west, no place on Earth";
        // The range checks use the float as read, so a value rounding to exactly 90.0f passes.
        if (std::fabs(site_lat) > 90.0f) throw list.failure_at(lat.offset, "a latitude beyond 90 degrees north or south, no place on Earth");
        if (std::fabs(site_lon) > 360.0f) throw list.failure_at(lon.offset, std::string(no_longitude));
        // For example, a longitude typed as 350 becomes the western value that counted_west gives,
        // with 350 kept as `typed_east` for the warning.
        if (site_lon > 180.0f) {
            const std::optional<WestLongitude> west = counted_west(lon, lon_comma);
            if (!west) throw list.failure_at(lon.offset, std::string(no_longitude));
            typed_east = typed_lon;
            site_lon = west->value;
            typed_lon = west->typed;
        }
        const std::optional<SiteEstimator> estimator = locate_site(site_lat, site_lon);
        // Reported at the latitude field, since the failure concerns the site's position as a
        // whole.
        if (!estimator) throw list.failure_at(lat.offset, std::string("a site with ") + no_grid_point_problem);
        ListedSite site{name.text,
                        site_lat,
                        site_lon,
                        typed_value(lat, site_lat, lat_comma),
                        typed_lon,
                        typed_east,
                        *estimator,
                        !inside_grid(site_lat, site_lon),
                        KeptPlace(kept_list, name.offset)};
        // Only --strict gathers these; otherwise outside sites stay in the list and are warned of
        // later.
        if (site.outside_grid && rules.strict) refused_outside.push_back({lat.offset, line, site.name, coordinates_text(site_lat, site_lon)});
        sites.push_back(std::move(site));
        // One value per other column for each site, so every `values` vector stays as long as
        // `sites`. Decimal commas are turned into points by the list's separator.
        if (other_columns) {
            for (std::size_t k = 0; k < others.size(); ++k) {
                (*other_columns)[k].values.push_back(others[k] < row.size() ? with_decimal_point(row[others[k]].text, separator) : std::string());
            }
        }
    }
    // At most ten sites are named. For example, with 13 refused the message ends "and 3 more", and
    // it points at the first refused latitude.
    if (!refused_outside.empty()) {
        constexpr std::size_t listed = 10;
        std::string which;
        for (std::size_t i = 0; i < std::min(listed, refused_outside.size()); ++i) {
            const Refused& site = refused_outside[i];
            which += (i == 0 ? "" : ", ") + std::string("line ") + std::to_string(site.line) + " '" + site.name + "' " + site.coordinates;
        }
        if (refused_outside.size() > listed) which += " and " + std::to_string(refused_outside.size() - listed) + " more";
        const std::string count = refused_outside.size() == 1 ? "a site lies" : std::to_string(refused_outside.size()) + " sites lie";
        throw list.failure_at(
            refused_outside.front().offset,
            count + " outside the grid (" + grid_domain_text + "), which --outside-grid error (--strict) refuses (" + which + "); nothing written");
    }
    // A list whose every site lies outside can only give edge values: most often its
    // latitudes and longitudes are swapped.
    if (std::all_of(sites.begin(), sites.end(), [](const ListedSite& site) { return site.outside_grid; })) {
        // `sites` cannot be empty here, since there is at least one row and each row either adds a
        // site or throws. The swap hint is given only if every site would lie inside the grid with
        // its coordinates exchanged.
        const bool swapped = std::all_of(sites.begin(), sites.end(), [](const ListedSite& site) { return inside_grid(site.lon, site.lat); });
        throw sites.front().place.failure(std::string("not one site of the list lies inside the grid (") + grid_domain_text +
                                          "), so every series would hold the values of its edge" +
                                          (swapped ? "; latitude and longitude swapped?" : ""));
    }
    return sites;
}

// Returns warning lines in a fixed order: first the 0-to-360 longitude line, then the outside-grid
// lines.
std::vector<std::string> site_list_warnings(const std::vector<ListedSite>& sites, bool outside_missing) {
    constexpr std::size_t told_one_by_one = 10;
    std::vector<std::string> warnings;
    const auto first_east = std::find_if(sites.begin(), sites.end(), [](const ListedSite& site) { return site.typed_east.has_value(); });
    if (first_east != sites.end()) {
        // No site before `first_east` has `typed_east`, so counting from it gives the full count;
        // the first such site serves as the example.
        const auto east = std::count_if(first_east, sites.end(), [](const ListedSite& site) { return site.typed_east.has_value(); });
        warnings.push_back(
            warning_line((east == 1 ? std::string("a site gives its longitude") : std::to_string(east) + " sites give their longitude") +
                         " from 0 to 360 degrees east, read as that value minus 360 (" + std::string(first_east->place.file_name()) + ", line " +
                         std::to_string(first_east->place.line()) + ": '" + first_east->name + "' " + shortest_text(*first_east->typed_east) +
                         " read as " + shortest_text(first_east->typed_lon) + ")"));
    }
    // Counts every outside site but writes a line for the first ten only. For example, with 12
    // outside sites there are ten lines and then "12 sites in all".
    std::size_t outside = 0;
    for (const ListedSite& site : sites) {
        if (!site.outside_grid) continue;
        if (++outside > told_one_by_one) continue;
        warnings.push_back(warning_line(std::string(site.place.file_name()) + ", line " + std::to_string(site.place.line()) + ": " +
                                        outside_grid_problem("'" + site.name + "'", site.lat, site.lon,
                                                             outside_missing ? "it gets no values (--outside-grid missing)"
                                                                             : "its values come from the nearest edge of the grid")));
    }
    if (outside > told_one_by_one) {
        warnings.push_back(warning_line(std::to_string(outside) + " sites in all lie outside the grid"));
    }
    return warnings;
}

}  // namespace ozone
