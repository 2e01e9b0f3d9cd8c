// SPDX-License-Identifier: Apache-2.0
// The statistics of a station's estimates against its ground values, checked against
// the same figures computed here another way, in long double.
#include "sites/ground/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace ozone {
namespace {

// Days with a seasonal cycle, a drift and noise of their own, every third by the
// model, every fifth by the nearest grid point.
std::vector<ComparedDay> sample_days(int count) {
    std::vector<ComparedDay> days;
    for (int i = 0; i < count; ++i) {
        const std::int32_t index = 1 + i * 37;
        const std::int32_t month = 1 + (i * 7) % 12;
        const float ground = 250.0f + static_cast<float>((i * 53) % 120);
        const float relative =
            2.0f + 1.5f * std::sin(static_cast<float>(month)) + 0.0001f * static_cast<float>(index) + static_cast<float>((i * 29) % 11) * 0.3f;
        days.push_back({index, month, ground * (1.0f + relative / 100.0f), ground, static_cast<std::int8_t>(i % 3 == 0 ? 0 : 1),
                        static_cast<std::int8_t>(i % 5 == 0 ? 1 : 0)});
    }
    return days;
}

struct Expected {
    long double mean_diff, mean_rel, sd_rel, median_rel, drift, stderr_;
};

// The figures by the textbook formulas: sums of powers for the slope, Welford's
// running variance, a median by selection.
Expected expected_of(const std::vector<ComparedDay>& days) {
    const auto n = static_cast<long double>(days.size());
    long double diff = 0, st = 0, sr = 0, stt = 0, str = 0, mean = 0, m2 = 0;
    std::vector<long double> relative;
    for (std::size_t k = 0; k < days.size(); ++k) {
        const long double estimate = days[k].o3_inter, ground = days[k].ground;
        const long double r = 100.0L * (estimate - ground) / ground;
        const long double t = (days[k].index - 1) / 365.25L;
        diff += estimate - ground;
        st += t, sr += r, stt += t * t, str += t * r;
        const long double delta = r - mean;
        mean += delta / static_cast<long double>(k + 1);
        m2 += delta * (r - mean);
        relative.push_back(r);
    }
    const long double slope = (n * str - st * sr) / (n * stt - st * st);
    const long double intercept = (sr - slope * st) / n;
    long double residuals = 0;
    for (std::size_t k = 0; k < days.size(); ++k) {
        const long double t = (days[k].index - 1) / 365.25L;
        const long double residual = relative[k] - intercept - slope * t;
        residuals += residual * residual;
    }
    const long double sxx = stt - st * st / n;
    std::vector<long double> sorted = relative;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    long double median = sorted[sorted.size() / 2];
    if (sorted.size() % 2 == 0) median = (median + *std::max_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2))) / 2;
    return {diff / n, sr / n, std::sqrt(m2 / (n - 1)), median, 10 * slope, 10 * std::sqrt(residuals / (n - 2) / sxx)};
}

void expect_close(double value, long double expected, const char* what, std::string_view subset) {
    EXPECT_NEAR(value, static_cast<double>(expected), 1e-9 * static_cast<double>(std::max(1.0L, std::fabs(expected)))) << what << " of " << subset;
}

TEST(Comparison, SubsetsAgainstTextbookFigures) {
    const std::vector<ComparedDay> days = sample_days(400);
    const std::vector<SubsetStatistics> subsets = compare_subsets(days);
    const std::vector<std::string_view> names = {"all", "model", "satellite", "bilinear", "nearest_grid_point", "DJF", "MAM", "JJA", "SON"};
    ASSERT_EQ(subsets.size(), names.size());
    const auto season = [](std::int32_t first) { return [first](const ComparedDay& day) { return (day.month - first + 12) % 12 < 3; }; };
    const std::vector<std::function<bool(const ComparedDay&)>> holds = {[](const ComparedDay&) { return true; },
                                                                        [](const ComparedDay& d) { return d.source == 0; },
                                                                        [](const ComparedDay& d) { return d.source == 1; },
                                                                        [](const ComparedDay& d) { return d.method == 0; },
                                                                        [](const ComparedDay& d) { return d.method == 1; },
                                                                        season(12),
                                                                        season(3),
                                                                        season(6),
                                                                        season(9)};
    for (std::size_t s = 0; s < names.size(); ++s) {
        std::vector<ComparedDay> held;
        std::copy_if(days.begin(), days.end(), std::back_inserter(held), holds[s]);
        EXPECT_EQ(subsets[s].subset, names[s]);
        ASSERT_EQ(subsets[s].n, held.size()) << names[s];
        ASSERT_TRUE(subsets[s].computed) << names[s];
        const Expected expected = expected_of(held);
        expect_close(subsets[s].mean_diff_du, expected.mean_diff, "mean difference", names[s]);
        expect_close(subsets[s].mean_rel_diff_percent, expected.mean_rel, "mean relative difference", names[s]);
        expect_close(subsets[s].sd_rel_diff_percent, expected.sd_rel, "standard deviation", names[s]);
        expect_close(subsets[s].median_rel_diff_percent, expected.median_rel, "median", names[s]);
        expect_close(subsets[s].drift_percent_per_decade, expected.drift, "drift", names[s]);
        expect_close(subsets[s].drift_stderr, expected.stderr_, "drift's standard error", names[s]);
    }
}

// Fewer than ten pairs: the count, and empty statistics.
TEST(Comparison, FewPairsGiveTheirCountOnly) {
    const std::vector<ComparedDay> days = sample_days(12);
    const std::vector<SubsetStatistics> subsets = compare_subsets(days);
    EXPECT_TRUE(subsets[0].computed);
    EXPECT_FALSE(subsets[1].computed) << "4 model days";
    const std::string lines = comparison_lines("\"Hradec Kralove, CZ\"", subsets);
    // The subset's first and last pair close its line.
    EXPECT_NE(lines.find("\n\"Hradec Kralove, CZ\",model,4,,,,,,,1950-01-01,1950-11-30\n"), std::string::npos) << lines;
    EXPECT_TRUE(lines.starts_with("\"Hradec Kralove, CZ\",all,12,")) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 9);
    EXPECT_EQ(comparison_lines("x", compare_subsets({})),
              "x,all,0,,,,,,,,\nx,model,0,,,,,,,,\nx,satellite,0,,,,,,,,\nx,bilinear,0,,,,,,,,\nx,nearest_grid_point,0,,,,,,,,\nx,DJF,0,,,,,,,,\n"
              "x,MAM,0,,,,,,,,\nx,JJA,0,,,,,,,,\nx,SON,0,,,,,,,,\n");
}

}  // namespace
}  // namespace ozone
