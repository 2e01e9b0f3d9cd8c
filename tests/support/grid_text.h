// SPDX-License-Identifier: Apache-2.0
// Grid records as text, for fixtures.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "text/layout.h"
#include "text/record.h"

namespace ozone::testing {

// One grid record: the date, the latitude and 61 values, in the grid layout.
inline std::string grid_line(int year, int month, int day, float lat, const std::array<int, 61>& values) {
    std::array<FieldValue, field_count(layouts::grid_record)> fields;
    fields[0] = year;
    fields[1] = month;
    fields[2] = day;
    fields[3] = lat;
    for (std::size_t i = 0; i < values.size(); ++i) fields[4 + i] = values[i];
    return format_record(layouts::grid_record, fields);
}

// A whole grid day, 50 records with CR LF, every value `value(row, col)`.
template <typename Value>
std::string grid_day_text(int year, int month, int day, Value value) {
    std::string text;
    for (int row = 1; row <= 50; ++row) {
        std::array<int, 61> values{};
        for (int col = 1; col <= 61; ++col) values[static_cast<std::size_t>(col - 1)] = value(row, col);
        text += grid_line(year, month, day, 81.0f - static_cast<float>(row), values) + "\r\n";
    }
    return text;
}

// `count` grid days, their values varying with the day, the 21st in month
// `month_of_day_20` (13: a day that is skipped with a warning); with `repeat_from`,
// the days from that one on repeat the first days' dates.
inline std::string grid_days_text(int count, int month_of_day_20 = 1, int repeat_from = -1) {
    std::string text;
    for (int d = 0; d < count; ++d) {
        const int dated = repeat_from >= 0 && d >= repeat_from ? d - repeat_from : d;
        text += grid_day_text(1960 + dated / 300, d == 20 ? month_of_day_20 : 1 + dated % 12, 1 + dated % 28,
                              [d](int row, int col) { return 200 + (row * 7 + col * 3 + d) % 300; });
    }
    return text;
}

// A grid file for a reading in two halves, and whether the halves join up: whether
// the first half ends exactly where the second begins, at a day's end, and the
// second reads without a warning or a failure.
struct HalvesCase {
    std::string label;
    std::string text;
    bool joins;
};

inline std::vector<HalvesCase> halves_cases() {
    const std::string clean = grid_days_text(40);
    const std::size_t half = clean.size() / 2;
    std::string lf;
    for (const char c : clean)
        if (c != '\r') lf += c;
    return {
        {"clean", clean, true},
        {"LF line ends", lf, true},
        {"a first line of another length", std::string("    ").append(clean), false},
        {"a day cut short at the end", clean + clean.substr(0, 265 * 30), true},
        {"a skipped day in the second half", grid_days_text(40, 13), false},
        {"a bad character in the second half", clean.substr(0, half + 5000) + "x" + clean.substr(half + 5001), false},
        {"a bad character in the first half", clean.substr(0, 5000) + "x" + clean.substr(5001), false},
    };
}

}  // namespace ozone::testing
