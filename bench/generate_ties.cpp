// SPDX-License-Identifier: Apache-2.0
// Writes a model grid file whose days put exact halves into a series: at the site
// 52.5N 5.5E, the middle of its cell, each day's estimate is v + 0.25 or v + 0.75,
// v from 100 to 996, the values whose printed digits x87 arithmetic would change.
#include <array>
#include <cstdio>
#include <string>

#include "series/calendar.h"
#include "text/layout.h"
#include "text/record.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_ties FOLDER\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/kavrin4_new.txt";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return 12;
    int year = 1950, month = 1, day = 1;
    for (int k = 0; k < 1794; ++k) {
        const int v = 100 + k / 2;
        for (int row = 1; row <= 50; ++row) {
            std::array<ozone::FieldValue, ozone::field_count(ozone::layouts::grid_record)> fields;
            fields[0] = year;
            fields[1] = month;
            fields[2] = day;
            fields[3] = 81.0f - static_cast<float>(row);
            for (int col = 1; col <= 61; ++col) {
                // The cell's corners: rows 28 (53N) and 29 (52N), columns 31 (5E) and 32 (6E).
                const bool corner = (row == 28 || row == 29) && (col == 31 || col == 32);
                const bool north_west = row == 28 && col == 31;
                fields[3 + static_cast<std::size_t>(col)] = !corner ? 300 : north_west ? v + (k % 2 == 0 ? 1 : 3) : v;
            }
            const std::string line = ozone::format_record(ozone::layouts::grid_record, fields) + "\r\n";
            std::fwrite(line.data(), 1, line.size(), out);
        }
        if (++day > ozone::month_length(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    return std::fclose(out) == 0 ? 0 : 12;
}
