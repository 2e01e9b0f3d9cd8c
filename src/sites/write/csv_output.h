// SPDX-License-Identifier: Apache-2.0
// --csv: the long-form CSV of all sites, name,date,o3_inter,o3_grid,source,o3_inter_method,
// and with ground data ground_o3.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_file.h"
#include "sites/ground/ground_data.h"
#include "sites/write/dated_values.h"
#include "sites/write/site_output.h"

namespace ozone {

// A name as a CSV field: quoted (quotes doubled) when it holds a comma, a quote, a
// blank at either end or a line break.
std::string csv_name_field(std::string_view name);

// The longest a ground mean may take: a float's shortest decimals.
inline constexpr std::size_t ground_field_room = 16;

// The most a row's line takes, with a name field of `name_length` characters: the
// name, the date, the numbers (at most 5 + 11 + 1 + 1 characters), 5 commas and the
// line end, and for each of `ground_columns` a comma and its mean.
inline std::size_t csv_row_room(std::size_t name_length, std::size_t ground_columns) {
    return name_length + IsoDates::date_length + 24 + ground_columns * (1 + ground_field_room);
}

// Writes at `at` the line of one row of a site's series, with its ISO date and an
// empty field for a missing value, for the source of a day without any value and for
// the method of a missing o3_inter; nothing for a row outside `days`, which `dates`
// covers. For each of `ground_by_day` (the site's ground means by day of a kind of
// instrument), a last field holds the day's ground mean, empty where there is none.
// Returns the line's end; at most csv_row_room characters.
char* write_csv_row(char* at, std::string_view name_field, const SeriesRow& row, const IsoDates& dates, DayPeriod days,
                    std::span<const std::vector<float>> ground_by_day);

class CsvOutput final : public SiteOutput {
public:
    // Into the file at `path`, or "-" for standard output; with `ground` (the list's
    // sites' ground data) a column ground_o3 follows for each kind of instrument.
    CsvOutput(std::string path, const std::vector<ListedSite>& sites, const GroundData* ground)
        : path_(std::move(path)), sites_(sites), ground_(ground) {}

    std::vector<RunFile> planned_files() const override;
    void reserve(PendingOutputs& pending) override;
    void begin(const SeriesSpan& span, std::size_t slot_count) override;
    void add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) override;
    void write_part(std::size_t slot, std::size_t index) override;
    void finish() override {}
    bool dated() const override { return true; }
    std::string written() const override { return path_ == "-" ? "the CSV on standard output" : "the CSV " + path_; }

private:
    std::string path_;
    const std::vector<ListedSite>& sites_;
    const GroundData* ground_;
    std::optional<ByteFile> file_;
    std::optional<IsoDates> dates_;
    DayPeriod days_;  // the time axis
    // A slot's lines, site after site, written into room kept from part to part:
    // grown when a part needs more, never cleared, so that no part pays to zero it.
    struct PartLines {
        std::string room;
        std::size_t used = 0;
    };
    std::vector<PartLines> parts_;
    std::vector<Instrument> kinds_;                               // of the ground columns
    std::vector<std::vector<std::vector<float>>> ground_by_day_;  // each slot's site's ground means, by kind
};

}  // namespace ozone
