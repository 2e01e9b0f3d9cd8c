// SPDX-License-Identifier: Apache-2.0
// Naming and typing the list's other columns.
#include "sites/netcdf/station_columns.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "sites/write/output_schema.h"
#include "text/characters.h"
#include "text/failure.h"

namespace ozone {
namespace {

// The names the file always has: its variables and dimensions.
std::set<std::string> file_names() {
    std::set<std::string> names(axis_variables.begin(), axis_variables.end());
    for (const DataVariable& variable : data_variables) names.insert(variable.name);
    for (const char* name : {"station", "station_name_strlen", "grid_lat", "grid_lon", "grid_distance"}) names.insert(name);
    return names;
}

std::string variable_name(std::string_view header) {
    std::string name;
    for (const char c : header) name += is_letter(c) || is_digit(c) ? c : '_';
    if (name.empty() || !is_letter(name.front())) name.insert(0, "column_");
    return name;
}

// A header split into its name and its units, given in parentheses or brackets at
// its end: "Altitude (m)", "Höhe [m]".
struct Header {
    std::string_view name;
    std::string_view units;
};

Header split_header(std::string_view header) {
    header = trimmed(header);
    for (const auto& [open, close] : {std::pair{'(', ')'}, std::pair{'[', ']'}}) {
        if (header.empty() || header.back() != close) continue;
        const std::size_t start = header.rfind(open);
        if (start == std::string_view::npos || start == 0) continue;
        return {trimmed(header.substr(0, start)), trimmed(header.substr(start + 1, header.size() - start - 2))};
    }
    return {header, {}};
}

// The header's words, in lower case: letters and digits between anything else.
std::vector<std::string> words_of(std::string_view name) {
    std::vector<std::string> words(1);
    for (const char c : name) {
        if (is_letter(c) || is_digit(c) || static_cast<unsigned char>(c) >= 0x80) {
            words.back() += lower(c);
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

bool has_word(const std::vector<std::string>& words, std::initializer_list<std::string_view> wanted) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& word) { return std::find(wanted.begin(), wanted.end(), word) != wanted.end(); });
}

// A column of station altitudes, which CF names surface_altitude.
bool is_altitude(const std::vector<std::string>& words) {
    return words.size() == 1 && has_word(words, {"altitude", "elevation", "height", "alt", "elev", "h\xc3\xb6he", "hoehe"});
}

// A column of identifiers: kept as text, whatever digits they hold.
bool is_identifier(const std::vector<std::string>& words) { return has_word(words, {"id", "ids", "wmo", "gaw", "code", "icao", "woudc"}); }

// The value of a numeric field; nothing when it is not one, or when reading it as a
// number would change it: a leading zero (043) or plus sign is part of an identifier.
std::optional<double> number_in(std::string_view text) {
    if (!text.empty() && text.front() == '+') return std::nullopt;
    const std::string_view digits = !text.empty() && text.front() == '-' ? text.substr(1) : text;
    if (digits.size() > 1 && digits[0] == '0' && is_digit(digits[1])) return std::nullopt;
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool is_empty(const ListColumn& column) {
    return trimmed(column.header).empty() &&
           std::all_of(column.values.begin(), column.values.end(), [](const std::string& v) { return trimmed(v).empty(); });
}

}  // namespace

std::vector<StationColumn> station_columns(const std::vector<ListColumn>& columns, std::vector<std::string>& warnings) {
    std::vector<StationColumn> variables;
    std::set<std::string> taken = file_names();
    for (const ListColumn& column : columns) {
        // The empty columns a spreadsheet leaves at the end of its rows.
        if (is_empty(column)) continue;
        const Header header = split_header(column.header);
        const std::vector<std::string> words = words_of(header.name);
        const bool altitude = is_altitude(words);
        StationColumn variable{altitude ? "altitude" : variable_name(header.name), column.header, std::string(header.units), "", false, {}, {}};
        if (altitude) {
            variable.standard_name = "surface_altitude";
            if (variable.units.empty()) variable.units = "m";
        }
        if (taken.contains(variable.variable)) {
            const std::string wanted = variable.variable;
            for (int n = 2; taken.contains(variable.variable); ++n) variable.variable = wanted + "_" + std::to_string(n);
            warnings.push_back(warning_line("the list's column '" + quoted_text(column.header) + "' is stored as the NetCDF variable '" +
                                            variable.variable + "', since '" + wanted + "' is taken"));
        }
        taken.insert(variable.variable);
        taken.insert(variable.variable + "_strlen");
        bool any_number = false;
        variable.numeric = !is_identifier(words);
        for (const std::string& value : column.values) {
            if (!variable.numeric) break;
            const std::string_view text = trimmed(value);
            if (text.empty()) {
                variable.numbers.push_back(std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            const std::optional<double> number = number_in(text);
            variable.numeric = number.has_value();
            any_number = true;
            if (number) variable.numbers.push_back(*number);
        }
        variable.numeric = variable.numeric && any_number;
        if (!variable.numeric) {
            variable.numbers.clear();
            variable.texts = column.values;
        }
        variables.push_back(std::move(variable));
    }
    return variables;
}

}  // namespace ozone
