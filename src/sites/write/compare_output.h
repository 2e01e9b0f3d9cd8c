// SPDX-License-Identifier: Apache-2.0
// --compare: per station, the statistics of o3_inter against the ground data, one
// line per subset of the days; --summary: the network's figures from them.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_file.h"
#include "sites/ground/comparison.h"
#include "sites/ground/ground_data.h"
#include "sites/ground/network_summary.h"
#include "sites/write/site_output.h"

namespace ozone {

class CompareOutput final : public SiteOutput {
public:
    // Into the comparison at `path` and the summary at `summary_path`, either or
    // both; a month's mean enters the drift from `month_days` pairs on.
    CompareOutput(std::optional<std::string> path, std::optional<std::string> summary_path, const std::vector<ListedSite>& sites,
                  const GroundData& ground, std::size_t month_days)
        : path_(std::move(path)), summary_path_(std::move(summary_path)), sites_(sites), ground_(ground), month_days_(month_days) {}

    std::vector<RunFile> planned_files() const override;
    void reserve(PendingOutputs& pending) override;
    void begin(const SeriesSpan& span, std::size_t slot_count) override;
    // Pairs the site's estimates, as the NetCDF file holds them by date, with its
    // ground means, and works out the statistics.
    void add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) override;
    void write_part(std::size_t slot, std::size_t part) override;
    // Writes the summary, and names, in one warning, the sites without a pair.
    void finish() override;
    bool dated() const override { return true; }
    // With the days that pair an estimate with a ground mean, in all.
    std::string written() const override;

private:
    // A slot's lines, and its scratch for one site's days.
    struct Part {
        std::string lines;
        std::vector<ComparedDay> estimates;  // by day, index 0 where there is none
        std::vector<ComparedDay> pairs;
        std::vector<std::string> unpaired;  // the part's sites without a pair
        std::vector<StationComparison> stations;
    };

    // The statistics of the site's `days` measured by instruments of `kind`, when
    // any day pairs with an estimate; whether one did.
    bool compare_days(Part& part, const ListedSite& site, Instrument kind, std::span<const GroundDay> days);

    static constexpr std::size_t named_unpaired = 5;
    std::vector<std::string> unpaired_;  // the first few, in list order
    std::size_t unpaired_count_ = 0;

    std::optional<std::string> path_;
    std::optional<std::string> summary_path_;
    const std::vector<ListedSite>& sites_;
    const GroundData& ground_;
    std::size_t month_days_;
    std::atomic<std::size_t> pairs_ = 0;
    std::optional<ByteFile> file_;
    std::optional<ByteFile> summary_file_;
    std::vector<StationComparison> stations_;  // in list order, for the summary
    DayPeriod days_;                           // the time axis
    std::vector<Part> parts_;
};

}  // namespace ozone
