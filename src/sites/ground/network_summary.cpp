// SPDX-License-Identifier: Apache-2.0
// Means, spreads and counts over the stations of each kind and band.
#include "sites/ground/network_summary.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "text/csv_number.h"

namespace ozone {
namespace {

// A station lies in the band when south <= latitude < north.
struct Band {
    std::string_view name;
    double south;  // inclusive
    double north;  // exclusive, but for the last
};

// The last north bound sits just above 90, so a station at exactly 90N still passes latitude <
// north and lands in 60N-90N.
constexpr std::array<Band, 6> bands = {{{"90S-60S", -90.0, -60.0},
                                        {"60S-30S", -60.0, -30.0},
                                        {"30S-0", -30.0, 0.0},
                                        {"0-30N", 0.0, 30.0},
                                        {"30N-60N", 30.0, 60.0},
                                        {"60N-90N", 60.0, 90.000001}}};

// The line of the stations `held`.
std::string summary_line(std::string_view product, Instrument instrument, std::string_view band, const std::vector<const SubsetStatistics*>& held) {
    std::string line =
        std::string(product) + "," + std::string(instrument_name(instrument)) + "," + std::string(band) + "," + std::to_string(held.size());
    const auto n = static_cast<double>(held.size());
    double bias_sum = 0.0;
    for (const SubsetStatistics* station : held) bias_sum += station->mean_rel_diff_percent;
    // `held` is never empty here, because network_summary calls this only for non-empty lists, so
    // n is at least 1.
    const double bias_mean = bias_sum / n;
    double squares = 0.0;
    // The sum of squared deviations from the bias mean, divided by n - 1 below, gives the sample
    // standard deviation.
    for (const SubsetStatistics* station : held)
        squares += (station->mean_rel_diff_percent - bias_mean) * (station->mean_rel_diff_percent - bias_mean);
    std::vector<double> dispersions;
    for (const SubsetStatistics* station : held) dispersions.push_back(station->sd_rel_diff_percent);
    std::sort(dispersions.begin(), dispersions.end());
    const std::size_t middle = dispersions.size() / 2;
    // Median of the sorted dispersions: for 1, 2, 3 the middle is index 1, giving 2; for 1, 2, 3,
    // 4 it averages indexes 1 and 2, giving 2.5.
    const double median = dispersions.size() % 2 == 1 ? dispersions[middle] : (dispersions[middle - 1] + dispersions[middle]) / 2.0;
    append_csv_number(line, bias_mean);
    // With a single station the spread is undefined, so NaN is written.
    append_csv_number(line, held.size() > 1 ? std::sqrt(squares / (n - 1.0)) : std::nan(""));
    append_csv_number(line, median);
    const auto count = [&](auto meets) { return std::to_string(std::count_if(held.begin(), held.end(), meets)); };
    // Comparisons are strict: a station whose bias is exactly 5 % is not counted.
    line += "," + count([](const SubsetStatistics* s) { return std::fabs(s->mean_rel_diff_percent) < bias_requirement; });
    line += "," + count([](const SubsetStatistics* s) { return s->sd_rel_diff_percent < dispersion_requirement; });
    line += "," + count([](const SubsetStatistics* s) {
                // Both tests must hold. A drift of 2 with stderr 1 counts, since 1.96 < 3; with
                // stderr 2 it fails, since 3.92 >= 3.
                return std::fabs(s->drift_percent_per_decade) < drift_requirement && 1.96 * s->drift_stderr < drift_requirement;
            });
    return line + "\n";
}

}  // namespace

std::string network_summary(std::string_view product, const std::vector<StationComparison>& stations) {
    std::string lines;
    // Kinds follow the enum's order, so unknown comes first.
    for (std::size_t kind = 0; kind < instrument_count; ++kind) {
        const auto instrument = static_cast<Instrument>(kind);
        const auto in_band = [&](const Band* band) {
            std::vector<const SubsetStatistics*> held;
            for (const StationComparison& station : stations) {
                if (station.instrument != instrument || !station.all.computed) continue;
                // A null band takes every latitude, for the "all" line.
                if (band == nullptr || (station.latitude >= band->south && station.latitude < band->north)) held.push_back(&station.all);
            }
            return held;
        };
        // A kind with no computed station writes no line at all; bands without stations are
        // skipped the same way.
        if (const std::vector<const SubsetStatistics*> all = in_band(nullptr); !all.empty()) {
            lines += summary_line(product, instrument, "all", all);
            for (const Band& band : bands) {
                if (const std::vector<const SubsetStatistics*> held = in_band(&band); !held.empty())
                    lines += summary_line(product, instrument, band.name, held);
            }
        }
    }
    return lines;
}

}  // namespace ozone
