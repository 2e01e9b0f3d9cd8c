// SPDX-License-Identifier: Apache-2.0
// CSV lines of each site's series, made on the workers and written in list order.
#include "sites/write/csv_output.h"

#include "text/field_format.h"

namespace ozone {
namespace {

struct CsvPiece final : SitePiece {
    std::string lines;
};

}  // namespace

std::string csv_name_field(std::string_view name) {
    const bool needs_quotes = name.find_first_of(",\"\r\n") != std::string_view::npos || name.front() == ' ' || name.back() == ' ';
    if (!needs_quotes) return std::string(name);
    std::string field = "\"";
    for (const char c : name) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

void append_csv_row(std::string& out, std::string_view name_field, const SeriesRow& row, const IsoDates& dates) {
    const std::optional<std::int32_t> index = dated_index(row);
    if (!index) return;
    out.append(name_field).append(",").append(dates.of(*index)).append(",");
    const bool inter_missing = is_missing_ozone(row.o3_inter);
    const bool grid_missing = is_missing_ozone(row.o3_grid);
    // The digits the text series prints, without its leading blanks.
    if (!inter_missing) {
        std::string number;
        append_fixed_field(number, row.o3_inter, 5, 1);
        out.append(number, number.find_first_not_of(' '));
    }
    out.append(",");
    if (!grid_missing) out.append(std::to_string(row.o3_grid));
    out.append(",");
    if (!inter_missing || !grid_missing) out.append(row.index == 1 ? "1" : "0");
    out.append(",");
    if (!inter_missing) out.append(row.method == EstimateMethod::nearest_grid_point ? "1" : "0");
    out.append("\n");
}

void CsvOutput::begin(const SeriesSpan& span) {
    file_.write(csv_header);
    dates_.emplace(span.time_count);
}

std::unique_ptr<SitePiece> CsvOutput::make_piece() const { return std::make_unique<CsvPiece>(); }

void CsvOutput::take(std::size_t, const ListedSite& site, std::span<const SeriesRow> rows, SitePiece& piece) const {
    std::string& lines = static_cast<CsvPiece&>(piece).lines;
    lines.clear();
    const std::string name_field = csv_name_field(site.name);
    for (const SeriesRow& row : rows) append_csv_row(lines, name_field, row, *dates_);
}

void CsvOutput::deliver(std::size_t, SitePiece& piece) { file_.write(static_cast<CsvPiece&>(piece).lines); }

void CsvOutput::finish() {}

}  // namespace ozone
