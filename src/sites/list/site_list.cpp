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

#include "text/characters.h"
#include "text/field_parse.h"
#include "text/utf8.h"

namespace ozone {
namespace {

// The longest file name Linux file systems take, and what NAME.txt adds to a name.
constexpr std::size_t longest_file_name = 255;
constexpr std::string_view series_suffix = ".txt";
constexpr std::size_t longest_csv_name = 1000;

// The columns the list needs, by their place in a row.
struct Columns {
    std::size_t name;
    std::size_t lat;
    std::size_t lon;
};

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

// A value of a list whose fields ';' or a tab separate, written with a decimal comma
// ("975,5", "-0,25"), with a point instead, so that it reads as the number it is;
// any other value as it stands.
std::string with_decimal_point(const std::string& value, char separator) {
    if (separator == ',') return value;
    const std::string_view digits = trimmed(value).substr(trimmed(value).starts_with('-') || trimmed(value).starts_with('+') ? 1 : 0);
    const std::size_t comma = digits.find(',');
    const auto all_digits = [](std::string_view part) { return !part.empty() && std::all_of(part.begin(), part.end(), is_digit); };
    if (comma == std::string_view::npos || !all_digits(digits.substr(0, comma)) || !all_digits(digits.substr(comma + 1))) return value;
    std::string pointed = value;
    pointed[value.find(',')] = '.';
    return pointed;
}

bool is_whole_number(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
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

// The coordinate as the dialog reads one value, blanks around it aside: a fixed-point
// field with no implied decimals.
// A decimal comma (60,14) read as a point, where the comma cannot be the separator: a
// list that separates by ';' or a tab, or a quoted field. One comma and no point;
// the number keeps its length, so every column stays where it is.
std::string with_decimal_point(std::string_view number, bool decimal_comma) {
    std::string text(number);
    if (decimal_comma && std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos) text[text.find(',')] = '.';
    return text;
}

float read_coordinate(const CsvField& field, const char* what, const ListText& list, bool decimal_comma) {
    const std::size_t first = field.text.find_first_not_of(" \t");
    if (first == std::string::npos) throw list.failure_at(field.offset, std::string("no ") + what);
    const std::size_t last = field.text.find_last_not_of(" \t");
    const std::string_view number = std::string_view(field.text).substr(first, last - first + 1);
    if (const std::size_t line_break = number.find_first_of("\r\n"); line_break != std::string_view::npos) {
        throw list.failure_at(field.offset_of(first + line_break), std::string("a line break inside the ") + what);
    }
    const std::string with_point = with_decimal_point(number, decimal_comma);
    const std::string_view number_read = with_point;
    FieldProblem problem;
    float value = 0.0f;
    if (const std::size_t inner_blank = number.find_first_of(" \t"); inner_blank != std::string_view::npos) {
        problem = {FieldError::invalid_character, static_cast<int>(inner_blank)};
    } else {
        const FixedFieldValue read = parse_fixed_field(number_read, 0);
        problem = read.problem;
        value = read.value;
    }
    if (problem.error != FieldError::none) {
        throw list.number_failure_at(field.offset_of(first + static_cast<std::size_t>(problem.offset)), problem.error);
    }
    return value;
}

const CsvField& field_of(const CsvRow& row, std::size_t index, const char* what, const ListText& list) {
    if (index < row.size()) return row[index];
    const CsvField& last = row.back();
    throw list.failure_at(last.offset + last.source.size() + (last.quoted ? 2 : 0), std::string("the row has no ") + what + " value");
}

// The coordinate as typed, in double precision: 60.14 stays 60.14, where the single
// the series is computed from is 60.139999. A form only the dialog reads (a
// Fortran exponent, say) gives the single.
double typed_value(const CsvField& field, float read, bool decimal_comma) {
    const std::string number = with_decimal_point(trimmed(field.text), decimal_comma);
    std::string_view text = number;
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : static_cast<double>(read);
}

// A longitude counted from 0 to 360 east, as many data sets count them: above 180 it
// means that value minus 360. The subtraction is decimal, so that 355.18 gives the
// very site typed as -4.82. Empty for a longitude beyond 360.
struct WestLongitude {
    float value;
    double typed;
};
std::optional<WestLongitude> counted_west(const CsvField& field, bool decimal_comma) {
    const std::optional<DecimalNumber> east = fixed_field_decimal(with_decimal_point(trimmed(field.text), decimal_comma));
    // A value from 180 to 360 is 0.D1...Dn x 10^3.
    if (!east || east->exponent != 3) return std::nullopt;
    const int decimals = std::max(0, east->digit_count - east->exponent);
    std::uint64_t power = 1;
    for (int i = 0; i < decimals; ++i) power *= 10;
    std::uint64_t east_scaled = east->significand;
    for (int i = east->digit_count; i < east->exponent + decimals; ++i) east_scaled *= 10;
    const std::uint64_t turn = 360 * power;
    if (east_scaled > turn) return std::nullopt;
    const std::uint64_t west_scaled = turn - east_scaled;
    if (west_scaled == 0) return WestLongitude{0.0f, 0.0};
    DecimalNumber west{.negative = true, .significand = west_scaled};
    for (std::uint64_t rest = west_scaled; rest != 0; rest /= 10) ++west.digit_count;
    west.exponent = west.digit_count - decimals;
    while (west.significand % 10 == 0) {
        west.significand /= 10;
        --west.digit_count;
    }
    // One division of exact integers: the double nearest the decimal.
    return WestLongitude{single_of(west), -(static_cast<double>(west_scaled) / static_cast<double>(power))};
}

std::string shortest_text(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : std::string();
}

}  // namespace

std::string_view name_problem(std::string_view name, ListRules rules) {
    if (name.empty()) return "an empty name";
    for (std::size_t i = 0; i < name.size(); ++i) {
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
    if (!rules.file_names) return {};
    if (name.size() + series_suffix.size() > longest_file_name) {
        return "a name longer than 251 bytes (NAME.txt may hold 255; --text makes each name a file name)";
    }
    if (name.front() == '.') return "a name starting with '.' (--text makes each name a file name)";
    if (name.find_first_of("/\\") != std::string_view::npos) return "a name holding '/' or '\\' (--text makes each name a file name)";
    return {};
}

RunFailure same_file_name(const ListedSite& first, const ListedSite& again) {
    return again.place.failure("the name '" + again.name + "' names the same file as '" + first.name + "' on line " +
                               std::to_string(first.place.line()) + " (the file system does not tell them apart)");
}

std::vector<ListedSite> read_site_list(std::string_view text, std::string_view file_name, ListRules rules, std::vector<ListColumn>* other_columns,
                                       const ListShape& shape) {
    const ListText list(text, file_name);
    // A spreadsheet's export in its own code page (Windows-1252, say) would show
    // its names and headers garbled: it is refused at its first line that is not
    // UTF-8.
    if (!is_valid_utf8(text)) {
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); is_valid_utf8(text.substr(start, end - start)); end = text.find('\n', start)) start = end + 1;
        std::size_t at = start;
        while (static_cast<unsigned char>(text[at]) < 0x80) ++at;
        throw list.failure_at(at, "not UTF-8; save it as CSV UTF-8");
    }
    const char separator = shape.separator ? *shape.separator : header_separator(text);
    const std::vector<CsvRow> rows = parse_csv(list, separator);
    if (rows.empty()) throw list.failure_at(0, "an empty list: no header and no site");
    const CsvRow& header = rows.front();
    const Columns columns = find_columns(header, list, shape);
    if (rows.size() == 1) throw list.failure_at(header.front().offset, "an empty list: the header names no site");
    // Where each site's name stands, for diagnostics after the list is read.
    const std::shared_ptr<const ListText> kept_list = list.kept();
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i != columns.name && i != columns.lat && i != columns.lon) others.push_back(i);
    }
    if (other_columns) {
        other_columns->clear();
        for (const std::size_t i : others) other_columns->push_back({header[i].text, {}});
    }

    std::vector<ListedSite> sites;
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
        if (row.size() > header.size()) throw surplus_fields(row, header.size(), columns, list);
        const CsvField& name = field_of(row, columns.name, "name", list);
        const CsvField& lat = field_of(row, columns.lat, "latitude", list);
        const CsvField& lon = field_of(row, columns.lon, "longitude", list);
        if (const std::string_view problem = name_problem(name.text, rules); !problem.empty()) throw list.failure_at(name.offset, problem);
        const long line = list.locate(name.offset).line;
        if (const auto [earlier, added] = line_of_name.emplace(name.text, line); !added) {
            throw list.failure_at(name.offset, "the name '" + name.text + "' again (first on line " + std::to_string(earlier->second) + ")");
        }
        const bool lat_comma = separator != ',' || lat.quoted;
        const bool lon_comma = separator != ',' || lon.quoted;
        const float site_lat = read_coordinate(lat, "latitude", list, lat_comma);
        float site_lon = read_coordinate(lon, "longitude", list, lon_comma);
        double typed_lon = typed_value(lon, site_lon, lon_comma);
        std::optional<double> typed_east;
        // No place on Earth: refused, rather than given the grid's edge.
        constexpr std::string_view no_longitude = "a longitude beyond 360 degrees east or west, no place on Earth";
        if (std::fabs(site_lat) > 90.0f) throw list.failure_at(lat.offset, "a latitude beyond 90 degrees north or south, no place on Earth");
        if (std::fabs(site_lon) > 360.0f) throw list.failure_at(lon.offset, std::string(no_longitude));
        if (site_lon > 180.0f) {
            const std::optional<WestLongitude> west = counted_west(lon, lon_comma);
            if (!west) throw list.failure_at(lon.offset, std::string(no_longitude));
            typed_east = typed_lon;
            site_lon = west->value;
            typed_lon = west->typed;
        }
        const std::optional<SiteEstimator> estimator = locate_site(site_lat, site_lon);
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
        if (site.outside_grid && rules.strict) refused_outside.push_back({lat.offset, line, site.name, coordinates_text(site_lat, site_lon)});
        sites.push_back(std::move(site));
        if (other_columns) {
            for (std::size_t k = 0; k < others.size(); ++k) {
                (*other_columns)[k].values.push_back(others[k] < row.size() ? with_decimal_point(row[others[k]].text, separator) : std::string());
            }
        }
    }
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
        const bool swapped = std::all_of(sites.begin(), sites.end(), [](const ListedSite& site) { return inside_grid(site.lon, site.lat); });
        throw sites.front().place.failure(std::string("not one site of the list lies inside the grid (") + grid_domain_text +
                                          "), so every series would hold the values of its edge" +
                                          (swapped ? "; latitude and longitude swapped?" : ""));
    }
    return sites;
}

std::vector<std::string> site_list_warnings(const std::vector<ListedSite>& sites, bool outside_missing) {
    constexpr std::size_t told_one_by_one = 10;
    std::vector<std::string> warnings;
    const auto first_east = std::find_if(sites.begin(), sites.end(), [](const ListedSite& site) { return site.typed_east.has_value(); });
    if (first_east != sites.end()) {
        const auto east = std::count_if(first_east, sites.end(), [](const ListedSite& site) { return site.typed_east.has_value(); });
        warnings.push_back(
            warning_line((east == 1 ? std::string("a site gives its longitude") : std::to_string(east) + " sites give their longitude") +
                         " from 0 to 360 degrees east, read as that value minus 360 (" + std::string(first_east->place.file_name()) + ", line " +
                         std::to_string(first_east->place.line()) + ": '" + first_east->name + "' " + shortest_text(*first_east->typed_east) +
                         " read as " + shortest_text(first_east->typed_lon) + ")"));
    }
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
