// Reading and checking the site list.
#include "sites/list/site_list.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "sites/list/csv_rows.h"
#include "sites/list/list_failure.h"
#include "text/field_parse.h"

namespace ozone {
namespace {

// The longest file name Linux file systems take, and what NAME.txt adds to a name.
constexpr std::size_t longest_file_name = 255;
constexpr std::string_view series_suffix = ".txt";

std::string lower_case(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned min_code = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, min_code = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, min_code = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, min_code = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
        if (code < min_code || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

// The columns the list needs, by their place in a row.
struct Columns {
    std::size_t name;
    std::size_t lat;
    std::size_t lon;
};

Columns find_columns(const CsvRow& header, std::string_view file_name) {
    struct Wanted {
        const char* label;
        std::initializer_list<const char*> names;
        std::optional<std::size_t> found;
    } wanted[] = {{"name", {"name"}, {}}, {"lat", {"lat", "latitude"}, {}}, {"lon", {"lon", "longitude"}, {}}};
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string label = lower_case(header[i].text);
        for (Wanted& column : wanted) {
            if (std::find(column.names.begin(), column.names.end(), label) == column.names.end()) continue;
            if (column.found) {
                throw list_failure(file_name, header[i].line, header[i].column, header[i].line_text,
                                   "a second '" + std::string(column.label) + "' column");
            }
            column.found = i;
        }
    }
    for (const Wanted& column : wanted) {
        if (!column.found) {
            const CsvField& first = header.front();
            throw list_failure(file_name, first.line, first.column, first.line_text,
                               "the header names no '" + std::string(column.label) + "' column");
        }
    }
    return {*wanted[0].found, *wanted[1].found, *wanted[2].found};
}

// The coordinate as the dialog reads one value: a fixed-point field with no implied decimals.
float read_coordinate(const CsvField& field, const char* what, std::string_view file_name) {
    if (field.text.empty()) throw list_failure(file_name, field.line, field.column, field.line_text, std::string("no ") + what);
    const std::size_t inner_blank = field.text.find_first_of(" \t");
    FieldProblem problem;
    float value = 0.0f;
    if (inner_blank != std::string::npos) {
        problem = {FieldError::invalid_character, static_cast<int>(inner_blank)};
    } else {
        const FixedFieldValue read = parse_fixed_field(field.text, 0);
        problem = read.problem;
        value = read.value;
    }
    if (problem.error != FieldError::none) {
        // A quoted value starts one column after its quote.
        const int column = field.column + (field.quoted ? 1 : 0) + problem.offset;
        throw field_failure({file_name, field.line, field.line_text, reading_site_list}, column, problem.error);
    }
    return value;
}

const CsvField& field_of(const CsvRow& row, std::size_t index, const char* what, std::string_view file_name) {
    if (index < row.size()) return row[index];
    const CsvField& last = row.back();
    throw list_failure(file_name, last.line, last.column + static_cast<int>(last.text.size()), last.line_text,
                       std::string("the row has no ") + what + " value");
}

}  // namespace

std::string_view name_problem(std::string_view name, NameRules rules) {
    if (name.empty()) return "an empty name";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // C0 controls, DEL, and the C1 controls U+0080 to U+009F (0xC2 0x80-0x9F).
        const bool c1 =
            c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F && static_cast<unsigned char>(name[i + 1]) >= 0x80;
        if (c < 0x20 || c == 0x7F || c1) return "a name holding a control character";
    }
    if (!is_valid_utf8(name)) return "a name that is not valid UTF-8";
    if (!rules.file_names) return {};
    if (name.size() + series_suffix.size() > longest_file_name) {
        return "a name longer than 251 bytes (NAME.txt may hold 255; --text makes each name a file name)";
    }
    if (name.front() == '.') return "a name starting with '.' (--text makes each name a file name)";
    if (name.find_first_of("/\\") != std::string_view::npos) return "a name holding '/' or '\\' (--text makes each name a file name)";
    return {};
}

RunFailure same_file_name(std::string_view file_name, const ListedSite& first, const ListedSite& again) {
    return list_failure(file_name, again.line, again.column, again.line_text,
                        "the name '" + again.name + "' names the same file as '" + first.name + "' on line " + std::to_string(first.line) +
                            " (the file system does not tell them apart)");
}

std::vector<ListedSite> read_site_list(std::string_view text, std::string_view file_name, NameRules rules) {
    const std::vector<CsvRow> rows = parse_csv(text, file_name);
    if (rows.empty()) throw list_failure(file_name, 1, 1, "", "an empty list: no header and no site");
    const Columns columns = find_columns(rows.front(), file_name);
    if (rows.size() == 1) {
        const CsvField& first = rows.front().front();
        throw list_failure(file_name, first.line, first.column, first.line_text, "an empty list: the header names no site");
    }

    std::vector<ListedSite> sites;
    std::unordered_map<std::string, long> line_of_name;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        const CsvField& name = field_of(row, columns.name, "name", file_name);
        const CsvField& lat = field_of(row, columns.lat, "latitude", file_name);
        const CsvField& lon = field_of(row, columns.lon, "longitude", file_name);
        if (const std::string_view problem = name_problem(name.text, rules); !problem.empty()) {
            throw list_failure(file_name, name.line, name.column, name.line_text, problem);
        }
        if (const auto [earlier, added] = line_of_name.emplace(name.text, name.line); !added) {
            throw list_failure(file_name, name.line, name.column, name.line_text,
                               "the name '" + name.text + "' again (first on line " + std::to_string(earlier->second) + ")");
        }
        const float site_lat = read_coordinate(lat, "latitude", file_name);
        const float site_lon = read_coordinate(lon, "longitude", file_name);
        const std::optional<GridPoint> nearest = find_nearest(site_lat, site_lon);
        if (!nearest) {
            throw list_failure(file_name, lat.line, lat.column, lat.line_text, "a site with no grid point within 1000 degrees");
        }
        sites.push_back({name.text, site_lat, site_lon, SiteEstimator(interpolation_cell(site_lat, site_lon), *nearest), name.line, name.column,
                         std::string(name.line_text)});
    }
    return sites;
}

}  // namespace ozone
