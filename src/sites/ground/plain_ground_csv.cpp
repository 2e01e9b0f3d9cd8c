// SPDX-License-Identifier: Apache-2.0
// Plain ground CSV rows through the list's CSV reader, one row at a time.
#include "sites/ground/plain_ground_csv.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "sites/ground/ground_fields.h"
#include "sites/ground/site_links.h"
#include "text/characters.h"
#include "text/csv_rows.h"

namespace ozone {
namespace {

constexpr std::size_t longest_row = 1 << 20;

// The header names each column may have, letter case, blanks, hyphens, underscores
// and units aside.
constexpr std::array<std::string_view, 8> id_headers = {"id", "stationid", "woudcid", "platformid", "gawid", "wmoid", "stationnumber", "station"};
constexpr std::array<std::string_view, 3> name_headers = {"name", "stationname", "site"};
constexpr std::array<std::string_view, 2> date_headers = {"date", "day"};
constexpr std::array<std::string_view, 7> o3_headers = {"o3", "totalozone", "columno3", "ozone", "tco3", "toz", "totalo3"};
constexpr std::array<std::string_view, 3> instrument_headers = {"instrument", "instrumenttype", "instrumentname"};

template <std::size_t count>
bool one_of(const std::array<std::string_view, count>& names, const std::string& key) {
    return std::find(names.begin(), names.end(), key) != names.end();
}

// Where the header's columns stand, or nothing when one is missing; an id column
// wins over a name column, the first of each kind over later ones.
std::optional<PlainGroundCsvReader::Columns> header_columns(const CsvRow& header) {
    PlainGroundCsvReader::Columns columns;
    int name = -1;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string key = header_words(header[i].text);
        const int at = static_cast<int>(i);
        if (one_of(id_headers, key) && columns.station < 0) {
            columns.station = at;
        } else if (one_of(name_headers, key) && name < 0) {
            name = at;
        } else if (one_of(date_headers, key) && columns.date < 0) {
            columns.date = at;
        } else if (one_of(o3_headers, key) && columns.o3 < 0) {
            columns.o3 = at;
        } else if (one_of(instrument_headers, key) && columns.instrument < 0) {
            columns.instrument = at;
        }
    }
    if (columns.station < 0 && name >= 0) {
        columns.station = name;
        columns.by_name = true;
    }
    if (columns.station < 0 || columns.date < 0 || columns.o3 < 0) return std::nullopt;
    return columns;
}

// Whether a row's text leaves a quoted field open: its quotes, doubled ones
// included, are odd in number.
bool quote_open(std::string_view text) { return std::count(text.begin(), text.end(), '"') % 2 != 0; }

}  // namespace

void PlainGroundCsvReader::take_line(std::string_view line, long line_number) {
    if (pending_.empty() && !quote_open(line)) {
        take_row(line, line_number);
        return;
    }
    if (pending_.empty()) {
        pending_first_line_ = line_number;
    } else {
        pending_ += '\n';
    }
    pending_ += line;
    // A quote that never closes would gather the rest of the file: a row is refused
    // at its open quote once it is longer than any line may be.
    if (quote_open(pending_) && pending_.size() <= longest_row) return;
    const std::string row = std::move(pending_);
    pending_.clear();
    take_row(row, pending_first_line_);
}

void PlainGroundCsvReader::finish() const {
    // The row's own reading names the quote that never closes.
    if (!pending_.empty()) PlainGroundCsvReader(file_name_, take_).take_row(pending_, pending_first_line_);
}

void PlainGroundCsvReader::take_row(std::string_view text, long first_line) {
    if (!columns_) separator_ = header_separator(text);
    const ListText list(text, file_name_, reading_ground_data, first_line);
    const std::vector<CsvRow> rows = parse_csv(list, separator_);
    if (rows.empty()) return;
    const CsvRow& row = rows.front();
    if (!columns_) {
        columns_ = header_columns(row);
        if (!columns_) {
            throw list.failure_at(row.front().offset,
                                  "the header needs the columns id (or station_id, woudc_id, gaw_id, wmo_id; or name), date and o3 (or total_ozone, "
                                  "ColumnO3)");
        }
        return;
    }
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
    const CsvField* station = field(columns_->station, "station");
    if (columns_->by_name) {
        record.by_name = true;
        record.station_name = station->text;
    } else {
        record.station_number = located(station, [&](const GroundField& f) { return station_id(f, record.station_code); });
    }
    located(field(columns_->date, "date"), [&](const GroundField& f) {
        any_date(f, record);
        return 0;
    });
    if (columns_->instrument >= 0 && static_cast<std::size_t>(columns_->instrument) < row.size()) {
        record.instrument = instrument_named(row[static_cast<std::size_t>(columns_->instrument)].text);
    }
    // With ';' or a tab between fields, a decimal comma is a decimal point.
    const CsvField* o3 = field(columns_->o3, "o3 value");
    std::string decimal = o3->text;
    if (separator_ != ',') std::replace(decimal.begin(), decimal.end(), ',', '.');
    record.o3 = located(o3, [&](const GroundField& f) { return ozone_amount({f.where, decimal, f.offset}); });
    take_(record);
}

bool looks_like_plain_ground_csv(std::string_view text) {
    PlainGroundCsvReader reader("", [](const GroundRecord&) {});
    try {
        reader.take_line(text.substr(0, text.find('\n')), 1);
    } catch (const RunFailure&) {
        return false;
    }
    return reader.has_header();
}

}  // namespace ozone
