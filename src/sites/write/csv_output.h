// SPDX-License-Identifier: Apache-2.0
// --csv: the long-form CSV of all sites, name,date,o3_inter,o3_grid,source.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "io/byte_file.h"
#include "sites/write/dated_values.h"
#include "sites/write/pending_outputs.h"
#include "sites/write/site_output.h"

namespace ozone {

inline constexpr std::string_view csv_header = "name,date,o3_inter,o3_grid,source,o3_inter_method\n";

// A name as a CSV field: quoted (quotes doubled) when it holds a comma, a quote, a
// blank at either end or a line break.
std::string csv_name_field(std::string_view name);

// Appends the line of one row of a site's series, with its ISO date and an empty
// field for a missing value, for the source of a day without any value and for the
// method of a missing o3_inter; nothing for a row beyond the dated span.
void append_csv_row(std::string& out, std::string_view name_field, const SeriesRow& row, const IsoDates& dates);

class CsvOutput final : public SiteOutput {
public:
    explicit CsvOutput(const PendingFile& target) : file_(target.fd, target.shown_name) {}

    void begin(const SeriesSpan& span) override;
    std::unique_ptr<SitePiece> make_piece() const override;
    void take(std::size_t index, const ListedSite& site, std::span<const SeriesRow> rows, SitePiece& piece) const override;
    void deliver(std::size_t index, SitePiece& piece) override;
    void finish() override;

private:
    ByteFile file_;
    std::optional<IsoDates> dates_;
};

}  // namespace ozone
