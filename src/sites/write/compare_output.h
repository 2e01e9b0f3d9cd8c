// SPDX-License-Identifier: Apache-2.0
// --compare: per station, the statistics of o3_inter against the ground data, one
// line per subset of the days.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "io/byte_file.h"
#include "sites/ground/comparison.h"
#include "sites/ground/ground_data.h"
#include "sites/write/site_output.h"

namespace ozone {

class CompareOutput final : public SiteOutput {
public:
    // A month's mean enters the drift from `month_days` pairs on.
    CompareOutput(std::string path, const std::vector<ListedSite>& sites, const GroundData& ground, std::size_t month_days)
        : path_(std::move(path)), sites_(sites), ground_(ground), month_days_(month_days) {}

    std::vector<RunFile> planned_files() const override;
    void reserve(PendingOutputs& pending) override;
    void begin(const SeriesSpan& span, std::size_t slot_count) override;
    // Pairs the site's estimates, as the NetCDF file holds them by date, with its
    // ground means, and works out the statistics.
    void add_site(std::size_t slot, std::size_t position, const ListedSite& site, const SiteSeries& series) override;
    void write_part(std::size_t slot, std::size_t part) override;
    // Names, in one warning, the sites without a pair.
    void finish() override;
    bool dated() const override { return true; }
    // With the days that pair an estimate with a ground mean, in all.
    std::string written() const override;

private:
    // A slot's lines, and its scratch for one site's days.
    struct Part {
        std::string lines;
        std::vector<float> ground;
        std::vector<ComparedDay> estimates;  // by day, index 0 where there is none
        std::vector<ComparedDay> pairs;
        std::vector<std::string> unpaired;  // the part's sites without a pair
    };

    // The statistics of the site's `days` measured by instruments of `kind`, when
    // any day pairs with an estimate; whether one did.
    bool compare_days(Part& part, const ListedSite& site, Instrument kind, std::span<const GroundDay> days);

    static constexpr std::size_t named_unpaired = 5;
    std::vector<std::string> unpaired_;  // the first few, in list order
    std::size_t unpaired_count_ = 0;

    std::string path_;
    const std::vector<ListedSite>& sites_;
    const GroundData& ground_;
    std::size_t month_days_;
    std::atomic<std::size_t> pairs_ = 0;
    std::optional<ByteFile> file_;
    DayPeriod days_;  // the time axis
    std::vector<Part> parts_;
};

}  // namespace ozone
