// SPDX-License-Identifier: Apache-2.0
// A station's estimates against its ground measurements: the statistics of the
// relative differences over the days where both are data, for the whole series and
// for its subsets (the model's days, the satellites', the two estimate methods, the
// ground's direct-sun and zenith-sky days, the four seasons, the sun's noon zenith
// angle and each calendar month).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sites/ground/ground_record.h"

namespace ozone {

// One day where the estimate and the ground value are both data.
struct ComparedDay {
    std::int32_t index;  // the day index, 1 = 1950-01-01
    std::int32_t year;
    std::int32_t month;                              // 1-12, for the seasons and the monthly means
    float o3_inter;                                  // as the NetCDF file stores it
    float ground;                                    // the day's ground mean
    std::int8_t source;                              // 0 model, 1 satellite
    std::int8_t method;                              // 0 bilinear, 1 nearest grid point
    float noon_sza = 0.0f;                           // the sun's zenith angle at the station's local noon, degrees
    Observation observation = Observation::unknown;  // how the day's ground values were observed
};

struct SubsetStatistics {
    std::string_view subset;
    std::size_t n = 0;
    bool computed = false;  // at least 10 pairs
    double mean_diff_du = 0.0;
    double mean_rel_diff_percent = 0.0;
    double sd_rel_diff_percent = 0.0;
    double median_rel_diff_percent = 0.0;
    // From the monthly means of the relative differences (NaN with fewer than three
    // months): the slope, and its standard error widened for the months' lag-1
    // autocorrelation.
    double drift_percent_per_decade = 0.0;
    double drift_stderr = 0.0;
    std::size_t drift_months = 0;  // the months of at least the fewest days
    double autocorrelation = 0.0;  // of the monthly residuals; NaN without two adjacent months
    std::int32_t first = 0;        // the day indices of the first and last pair; 0 without pairs
    std::int32_t last = 0;
    // Of the subset all: the largest of the calendar months' mean relative
    // differences less the smallest (NaN elsewhere, or without two such months).
    double seasonal_amplitude = 0.0;
};

// The fewest pairs a subset's statistics are computed from.
inline constexpr std::size_t fewest_compared_days = 10;
// The fewest pairs a month's mean is taken from for the drift, by default.
inline constexpr std::size_t default_month_days = 10;

// The subsets' statistics of `days` (in order of their index), in the order all,
// model, satellite, bilinear, nearest_grid_point, ds, zs (days whose ground values
// were all direct-sun or all zenith-sky observations), DJF, MAM, JJA, SON, sza<40,
// sza40-60, sza60-70, sza70-80, sza>=80 (the noon zenith angle, each bin holding
// its lower bound), month01 to month12 (the climatological months). The relative
// difference of a day is 100 (o3_inter - ground) / ground; its standard deviation is
// the sample's (n - 1). The drift is the least-squares slope of the monthly means of
// the relative differences (months of at least `month_days` pairs, each at its
// middle, in years) against time, times 10. Monthly differences are autocorrelated:
// its standard error is the least-squares one (residual variance over m - 2)
// widened by 1 + 2 rho1 / (1 - phi), rho1 the lag-1 autocorrelation of the residuals
// of adjacent months and phi their decay (comparison.cpp).
std::vector<SubsetStatistics> compare_subsets(std::span<const ComparedDay> days, std::size_t month_days = default_month_days);

inline constexpr std::string_view comparison_header =
    "name,id,instrument,grid_distance,outside_grid,subset,n,mean_diff_du,mean_rel_diff_percent,sd_rel_diff_percent,median_rel_diff_percent,"
    "drift_percent_per_decade,drift_stderr,drift_months,autocorrelation,first,last,seasonal_amplitude\n";

// The CSV lines of a station's subsets, each after `station_fields` (the station's
// fields before the subset), the numbers as the shortest decimals that read back
// exactly, then the first and last paired day and, on the row of all, the seasonal
// amplitude; a subset of too few pairs has its n and empty statistics.
std::string comparison_lines(std::string_view station_fields, std::span<const SubsetStatistics> subsets);

}  // namespace ozone
