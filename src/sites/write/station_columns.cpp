// SPDX-License-Identifier: Apache-2.0
// Naming and typing the list's other columns.
#include "sites/write/station_columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "sites/write/output_schema.h"
#include "text/characters.h"
#include "text/failure.h"

namespace ozone {
namespace {

// The variables the file always has.
std::set<std::string> file_variables() {
    // Starts from the axis names and adds each data variable's name; the set drops repeats, and
    // station_columns seeds its taken names from it so that no column can take any of them.
    std::set<std::string> names(axis_variables.begin(), axis_variables.end());
    for (const DataVariable& variable : data_variables) names.insert(variable.name);
    return names;
}

// Works byte by byte, so each byte of a multi-byte UTF-8 character becomes its own '_'. A name
// that is empty or starts with a digit or '_' gets the prefix: "2m temp" gives "column_2m_temp",
// and an empty header gives "column_".
std::string variable_name(const std::string& header) {
    std::string name;
    for (const char c : header) name += is_letter(c) || is_digit(c) ? c : '_';
    if (name.empty() || !is_letter(name.front())) name.insert(0, "column_");
    return name;
}

// The value of a numeric field; nothing when it is not one.
std::optional<double> number_in(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    // std::from_chars takes a leading '-' but not a '+', so the '+' is stepped over.
    const char* from = !text.empty() && text.front() == '+' ? text.data() + 1 : text.data();
    const auto [stop, error] = std::from_chars(from, end, value);
    // A partial read such as "12abc" leaves stop short of end; "inf" and "nan" parse but are not
    // finite, so they count as text.
    if (error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::vector<StationColumn> station_columns(const std::vector<ListColumn>& columns, std::vector<std::string>& warnings) {
    std::vector<StationColumn> variables;
    std::set<std::string> taken = file_variables();
    for (const ListColumn& column : columns) {
        StationColumn variable{variable_name(column.header), column.header, false, {}, {}};
        if (taken.contains(variable.variable)) {
            const std::string wanted = variable.variable;
            // Each try is built from the wanted name, not the last try: if "time" and "time_2" are
            // taken, the column becomes "time_3".
            for (int n = 2; taken.contains(variable.variable); ++n) variable.variable = wanted + "_" + std::to_string(n);
            warnings.push_back(warning_line("the list's column '" + column.header + "' is stored as the NetCDF variable '" + variable.variable +
                                            "', since '" + wanted + "' is taken"));
        }
        // Taken from here on, so a later column with the same header is renamed.
        taken.insert(variable.variable);
        bool any_number = false;
        variable.numeric = true;
        for (const std::string& value : column.values) {
            const std::string text(trimmed(value));
            if (text.empty()) {
                // NaN keeps numbers one entry per value, in row order.
                variable.numbers.push_back(std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            const std::optional<double> number = number_in(text);
            if (!number) {
                variable.numeric = false;
                // The first value that is not a number ends the scan; the numbers read so far are
                // cleared below.
                break;
            }
            any_number = true;
            variable.numbers.push_back(*number);
        }
        // A column of only empty values has no number, so it is kept as text.
        variable.numeric = variable.numeric && any_number;
        if (!variable.numeric) {
            variable.numbers.clear();
            // The untrimmed values, as the list gives them.
            variable.texts = column.values;
        }
        variables.push_back(std::move(variable));
    }
    return variables;
}

}  // namespace ozone
