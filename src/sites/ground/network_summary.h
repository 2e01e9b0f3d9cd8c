// SPDX-License-Identifier: Apache-2.0
// --summary: the network's figures from each station's comparison, as validation
// reports give them: the spread of the station biases, their dispersions, and how
// many stations meet the requirements, for the network and each latitude band.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sites/ground/comparison.h"
#include "sites/ground/ground_record.h"

namespace ozone {

// One station and kind of instrument: where it lies, and its statistics of all days.
struct StationComparison {
    Instrument instrument;
    double latitude;
    SubsetStatistics all;
};

// The requirements counted: |bias| below 5 %, dispersion below 2.5 %, |drift| below
// 3 % a decade with a drift error small enough to tell (1.96 standard errors below
// 3 % a decade).
inline constexpr double bias_requirement = 5.0;
inline constexpr double dispersion_requirement = 2.5;
inline constexpr double drift_requirement = 3.0;

inline constexpr std::string_view summary_header =
    "product,instrument,band,stations,bias_mean_percent,bias_sd_percent,dispersion_median_percent,stations_bias_within_5,"
    "stations_dispersion_within_2_5,stations_drift_within_3\n";

// The summary's lines of `product`: for each kind of instrument (in the enum's
// order) a line of band all, then one for each latitude band that holds a station
// (90S-60S, 60S-30S, 30S-0, 0-30N, 30N-60N, 60N-90N; each band holds its southern
// bound, the last also 90N). Stations of fewer than ten pairs are left out.
std::string network_summary(std::string_view product, const std::vector<StationComparison>& stations);

}  // namespace ozone
