// SPDX-License-Identifier: Apache-2.0
// Plain ground CSV rows through the list's CSV reader.
#include "sites/ground/plain_ground_csv.h"

#include <string>

#include "sites/ground/ground_fields.h"
#include "sites/list/csv_rows.h"
#include "text/characters.h"

namespace ozone {
namespace {

struct GroundColumns {
    int station = -1;
    bool by_name = false;
    int date = -1;
    int o3 = -1;
};

GroundColumns columns_of(const CsvRow& header) {
    GroundColumns columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string name = lower_case(trimmed(header[i].text));
        if (name == "id" && columns.station < 0) {
            columns.station = static_cast<int>(i);
        } else if (name == "name" && columns.station < 0) {
            columns.station = static_cast<int>(i);
            columns.by_name = true;
        } else if (name == "date") {
            columns.date = static_cast<int>(i);
        } else if (name == "o3") {
            columns.o3 = static_cast<int>(i);
        }
    }
    return columns;
}

}  // namespace

bool looks_like_plain_ground_csv(std::string_view text) {
    ListText list(text.substr(0, text.find('\n')), "");
    try {
        const std::vector<CsvRow> rows = parse_csv(list);
        if (rows.empty()) return false;
        const GroundColumns columns = columns_of(rows.front());
        return columns.station >= 0 && columns.date >= 0 && columns.o3 >= 0;
    } catch (const RunFailure&) {
        return false;
    }
}

void read_plain_ground_csv(std::string_view text, std::string_view file_name, const TakeGroundRecord& take) {
    const ListText list(text, file_name);
    const std::vector<CsvRow> rows = parse_csv(list);
    if (rows.empty()) throw list.failure_at(0, "no header: the columns id (or name), date and o3");
    const GroundColumns columns = columns_of(rows.front());
    if (columns.station < 0 || columns.date < 0 || columns.o3 < 0) {
        throw list.failure_at(rows.front().front().offset, "the header needs the columns id (or name), date and o3");
    }
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        const auto field = [&](int index, const char* what) {
            if (static_cast<std::size_t>(index) >= row.size()) {
                const CsvField& last = row.back();
                throw list.failure_at(last.offset + last.source.size() + (last.quoted ? 2 : 0), std::string("the row has no ") + what);
            }
            return &row[static_cast<std::size_t>(index)];
        };
        // A field's place as the shared field readers take it.
        const auto located = [&](const CsvField* csv, auto read) {
            const ListText::Location at = list.locate(csv->offset + (csv->quoted ? 1 : 0));
            return read(GroundField{at.shown, csv->text, static_cast<std::size_t>(at.column - at.shown.first_column)});
        };
        GroundRecord record;
        const CsvField* station = field(columns.station, "station");
        if (columns.by_name) {
            record.by_name = true;
            record.station_name = station->text;
        } else {
            record.station_number = located(station, [](const GroundField& f) { return station_number(f); });
        }
        located(field(columns.date, "date"), [&](const GroundField& f) {
            iso_date(f, record);
            return 0;
        });
        record.o3 = located(field(columns.o3, "o3 value"), [](const GroundField& f) { return ozone_amount(f); });
        take(record);
    }
}

}  // namespace ozone
