// SPDX-License-Identifier: Apache-2.0
// A statistical claim on simulated data with a known truth: the drift's interval
// covers the true drift as often as it says. Apart from the unit tests, as it takes
// seconds: it runs natively and under the sanitizers, not again under each
// processor cap or under qemu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "sites/ground/comparison.h"
#include "sites/ground/comparison_reference.h"

namespace ozone {
namespace {

using testing::date_of;
using testing::expected_of;

// The drift's error on simulated stations with a known drift: monthly differences
// that follow an AR(1) process (phi 0.6, innovations of 1.5 %) and daily noise of
// 2 % on top, about two days in three measured, over 20 years; the monthly means'
// own lag-1 autocorrelation is then about 0.57. The interval drift +- 1.96 standard errors holds the
// true drift for 92-97.5 % of 1500 stations; the least-squares error of the daily
// values, as if each day were independent, for far fewer.
TEST(Comparison, TheDriftsIntervalCoversTheTrueDrift) {
    constexpr int stations = 1500;
    constexpr int years = 20;
    constexpr double true_drift = 1.0;  // percent per decade
    constexpr double phi = 0.6;
    std::mt19937_64 random(20261214);
    std::normal_distribution<double> innovation(0.0, 1.5);
    std::normal_distribution<double> daily_noise(0.0, 2.0);
    std::bernoulli_distribution measured(2.0 / 3.0);
    int covered = 0;
    int covered_plain = 0;
    int covered_daily = 0;
    double stderr_sum = 0.0;
    double phi_sum = 0.0;
    std::vector<ComparedDay> days;
    for (int station = 0; station < stations; ++station) {
        days.clear();
        double monthly = innovation(random) / std::sqrt(1.0 - phi * phi);  // stationary from the start
        for (int index = 1; date_of(index).year() < std::chrono::year{1950 + years}; ++index) {
            const std::chrono::year_month_day date = date_of(index);
            const auto month = static_cast<std::int32_t>(static_cast<unsigned>(date.month()));
            if (static_cast<unsigned>(date.day()) == 1 && index > 1) monthly = phi * monthly + innovation(random);
            const double relative = true_drift / 10.0 * (index - 1) / 365.25 + monthly + daily_noise(random);
            if (!measured(random)) continue;
            const float ground = 300.0f;
            days.push_back(
                {index, static_cast<std::int32_t>(date.year()), month, static_cast<float>(300.0 * (1.0 + relative / 100.0)), ground, 1, 0});
        }
        const SubsetStatistics all = compare_subsets(days).front();
        ASSERT_GE(all.drift_months, static_cast<std::size_t>(12 * years - 6));
        covered += std::fabs(all.drift_percent_per_decade - true_drift) <= 1.96 * all.drift_stderr ? 1 : 0;
        stderr_sum += all.drift_stderr;
        const auto plain_stderr = static_cast<double>(expected_of(days, default_month_days).plain_stderr);
        covered_plain += std::fabs(all.drift_percent_per_decade - true_drift) <= 1.96 * plain_stderr ? 1 : 0;
        phi_sum += all.autocorrelation;
        // The error the comparison gave before: the daily values' least squares.
        double st = 0, sr = 0, stt = 0, str = 0;
        const auto n = static_cast<double>(days.size());
        for (const ComparedDay& day : days) {
            const double t = (day.index - 1) / 365.25;
            const double r = 100.0 * (day.o3_inter - day.ground) / day.ground;
            st += t, sr += r, stt += t * t, str += t * r;
        }
        const double sxx = stt - st * st / n;
        const double slope = (str - st * sr / n) / sxx;
        const double intercept = (sr - slope * st) / n;
        double residuals = 0;
        for (const ComparedDay& day : days) {
            const double r = 100.0 * (day.o3_inter - day.ground) / day.ground;
            residuals += std::pow(r - intercept - slope * (day.index - 1) / 365.25, 2);
        }
        const double daily_stderr = 10.0 * std::sqrt(residuals / (n - 2) / sxx);
        covered_daily += std::fabs(10.0 * slope - true_drift) <= 1.96 * daily_stderr ? 1 : 0;
    }
    const double coverage = static_cast<double>(covered) / stations;
    const double daily_coverage = static_cast<double>(covered_daily) / stations;
    std::printf(
        "coverage of drift +- 1.96 stderr: monthly, widened %.3f; monthly, AR(1) factor alone %.3f; daily least squares %.3f; "
        "mean stderr %.3f %%/decade, mean autocorrelation %.3f\n",
        coverage, static_cast<double>(covered_plain) / stations, daily_coverage, stderr_sum / stations, phi_sum / stations);
    EXPECT_GE(coverage, 0.92);
    EXPECT_LE(coverage, 0.975);
    EXPECT_LT(daily_coverage, 0.5);
    EXPECT_NEAR(phi_sum / stations, 0.57, 0.05);
}

}  // namespace
}  // namespace ozone
