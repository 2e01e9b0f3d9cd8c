// SPDX-License-Identifier: Apache-2.0
// --csv: the long-form CSV of all sites, name,date,o3_inter,o3_grid,source,o3_inter_method.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_file.h"
#include "sites/write/dated_values.h"
#include "sites/write/site_output.h"

namespace ozone {

// A name as a CSV field: quoted (quotes doubled) when it holds a comma, a quote, a
// blank at either end or a line break.
std::string csv_name_field(std::string_view name);

// Appends the line of one row of a site's series, with its ISO date and an empty
// field for a missing value, for the source of a day without any value and for the
// method of a missing o3_inter; nothing for a row beyond the dated span.
void append_csv_row(std::string& out, std::string_view name_field, const SeriesRow& row, const IsoDates& dates);

class CsvOutput final : public SiteOutput {
public:
    // Into the file at `path`, or "-" for standard output.
    explicit CsvOutput(std::string path) : path_(std::move(path)) {}

    std::vector<RunFile> planned_files() const override;
    void reserve(PendingOutputs& pending) override;
    void begin(const SeriesSpan& span, std::size_t slot_count) override;
    void add_site(std::size_t slot, std::size_t position, const ListedSite& site, std::span<const SeriesRow> rows) override;
    void write_part(std::size_t slot, std::size_t index) override;
    void finish() override {}
    bool dated() const override { return true; }

private:
    std::string path_;
    std::optional<ByteFile> file_;
    std::optional<IsoDates> dates_;
    std::vector<std::string> parts_;  // each slot's lines, site after site
};

}  // namespace ozone
