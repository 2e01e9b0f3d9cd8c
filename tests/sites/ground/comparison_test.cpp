// SPDX-License-Identifier: Apache-2.0
// The statistics of a station's estimates against its ground values, checked against
// the same figures computed here another way, in long double.
#include "sites/ground/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "sites/ground/solar_angle.h"

namespace ozone {
namespace {

// The calendar date of day index `index` (1 for 1950-01-01).
std::chrono::year_month_day date_of(std::int32_t index) {
    using namespace std::chrono;
    return year_month_day{sys_days{year{1950} / 1 / 1} + days{index - 1}};
}

// Days `spacing` apart with a seasonal cycle, a drift and noise of their own, every
// third by the model, every fifth by the nearest grid point.
std::vector<ComparedDay> sample_days(int count, int spacing) {
    std::vector<ComparedDay> days;
    for (int i = 0; i < count; ++i) {
        const std::int32_t index = 1 + i * spacing;
        const std::chrono::year_month_day date = date_of(index);
        const auto month = static_cast<std::int32_t>(static_cast<unsigned>(date.month()));
        const float ground = 250.0f + static_cast<float>((i * 53) % 120);
        const float relative =
            2.0f + 1.5f * std::sin(static_cast<float>(month)) + 0.0001f * static_cast<float>(index) + static_cast<float>((i * 29) % 11) * 0.3f;
        // Zenith angles 0-89 degrees, every bin's bounds among them.
        days.push_back({index, static_cast<std::int32_t>(date.year()), month, ground * (1.0f + relative / 100.0f), ground,
                        static_cast<std::int8_t>(i % 3 == 0 ? 0 : 1), static_cast<std::int8_t>(i % 5 == 0 ? 1 : 0),
                        static_cast<float>((i * 7) % 90)});
    }
    return days;
}

struct Expected {
    long double mean_diff, mean_rel, sd_rel, median_rel, drift, stderr_;
    std::size_t months;
    long double autocorrelation;
    long double plain_stderr;  // widened by the AR(1) factor (1 + rho1) / (1 - rho1) alone
};

// The figures by the textbook formulas: Welford's running variance, a median by
// selection, and for the drift the monthly means regressed by sums of powers, the
// residuals' autocorrelations over the months one and two apart.
Expected expected_of(const std::vector<ComparedDay>& days, std::size_t month_days) {
    const auto n = static_cast<long double>(days.size());
    long double diff = 0, sr = 0, mean = 0, m2 = 0;
    std::vector<long double> relative;
    std::map<std::int32_t, std::pair<long double, std::size_t>> months;  // by year * 12 + month - 1
    for (std::size_t k = 0; k < days.size(); ++k) {
        const long double estimate = days[k].o3_inter, ground = days[k].ground;
        const long double r = 100.0L * (estimate - ground) / ground;
        diff += estimate - ground;
        sr += r;
        const long double delta = r - mean;
        mean += delta / static_cast<long double>(k + 1);
        m2 += delta * (r - mean);
        relative.push_back(r);
        auto& month = months[days[k].year * 12 + days[k].month - 1];
        month.first += r;
        ++month.second;
    }
    std::vector<std::int32_t> keys;
    std::vector<long double> t, y;
    for (const auto& [key, month] : months) {
        if (month.second < month_days) continue;
        keys.push_back(key);
        t.push_back((key + 0.5L) / 12.0L - 1950.0L);
        y.push_back(month.first / static_cast<long double>(month.second));
    }
    const auto m = static_cast<long double>(t.size());
    long double st = 0, sy = 0, stt = 0, sty = 0;
    for (std::size_t k = 0; k < t.size(); ++k) st += t[k], sy += y[k], stt += t[k] * t[k], sty += t[k] * y[k];
    const long double slope = (m * sty - st * sy) / (m * stt - st * st);
    const long double intercept = (sy - slope * st) / m;
    long double squares = 0;
    std::map<std::int32_t, long double> residual;
    for (std::size_t k = 0; k < t.size(); ++k) {
        residual[keys[k]] = y[k] - intercept - slope * t[k];
        squares += residual[keys[k]] * residual[keys[k]];
    }
    // The autocorrelation at a lag, over the pairs of months that far apart.
    const auto rho = [&](std::int32_t lag) {
        long double lagged = 0;
        std::size_t pairs = 0;
        for (const auto& [key, e] : residual) {
            if (const auto later = residual.find(key + lag); later != residual.end()) lagged += e * later->second, ++pairs;
        }
        return pairs > 0 ? (lagged / static_cast<long double>(pairs)) / (squares / m) : std::numeric_limits<long double>::quiet_NaN();
    };
    // Widened for correlations decaying by rho2 / rho1 after the first, both with
    // Kendall's small-sample bias (1 + 3 rho) / m added back; and by the AR(1) factor.
    const long double rho1 = rho(1);
    const long double r1 = rho1 + (1 + 3 * rho1) / m;
    const long double r2 = rho(2) + (1 + 3 * rho(2)) / m;
    long double widening = 1, plain = 1;
    if (r1 > 0) {
        const long double first = std::min(r1, 0.95L);
        const long double decay = r2 > 0 ? std::clamp(r2 / first, first, 0.95L) : first;
        widening = 1 + 2 * first / (1 - decay);
        plain = (1 + first) / (1 - first);
    }
    const long double sxx = stt - st * st / m;
    std::vector<long double> sorted = relative;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    long double median = sorted[sorted.size() / 2];
    if (sorted.size() % 2 == 0) median = (median + *std::max_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2))) / 2;
    const long double least_squares = 10 * std::sqrt(squares / (m - 2) / sxx);
    return {diff / n, sr / n, std::sqrt(m2 / (n - 1)),         median, 10 * slope, least_squares * std::sqrt(widening),
            t.size(), rho1,   least_squares * std::sqrt(plain)};
}

void expect_close(double value, long double expected, const char* what, std::string_view subset) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(value)) << what << " of " << subset << ": " << value;
        return;
    }
    EXPECT_NEAR(value, static_cast<double>(expected), 1e-9 * static_cast<double>(std::max(1.0L, std::fabs(expected)))) << what << " of " << subset;
}

TEST(Comparison, SubsetsAgainstTextbookFigures) {
    // A day in three over eight years: months of about ten days, three and more kept.
    constexpr std::size_t month_days = 3;
    const std::vector<ComparedDay> days = sample_days(1000, 3);
    const std::vector<SubsetStatistics> subsets = compare_subsets(days, month_days);
    std::vector<std::string> names = {"all", "model", "satellite", "bilinear", "nearest_grid_point", "DJF",      "MAM",
                                      "JJA", "SON",   "sza<40",    "sza40-60", "sza60-70",           "sza70-80", "sza>=80"};
    for (int month = 1; month <= 12; ++month) names.push_back((month < 10 ? "month0" : "month1") + std::to_string(month % 10));
    ASSERT_EQ(subsets.size(), names.size());
    const auto season = [](std::int32_t first) { return [first](const ComparedDay& day) { return (day.month - first + 12) % 12 < 3; }; };
    const auto zenith = [](float low, float high) {
        return [low, high](const ComparedDay& day) { return day.noon_sza >= low && day.noon_sza < high; };
    };
    const std::vector<std::function<bool(const ComparedDay&)>> holds = {[](const ComparedDay&) { return true; },
                                                                        [](const ComparedDay& d) { return d.source == 0; },
                                                                        [](const ComparedDay& d) { return d.source == 1; },
                                                                        [](const ComparedDay& d) { return d.method == 0; },
                                                                        [](const ComparedDay& d) { return d.method == 1; },
                                                                        season(12),
                                                                        season(3),
                                                                        season(6),
                                                                        season(9),
                                                                        zenith(0, 40),
                                                                        zenith(40, 60),
                                                                        zenith(60, 70),
                                                                        zenith(70, 80),
                                                                        zenith(80, 90)};
    std::vector<std::function<bool(const ComparedDay&)>> all_holds = holds;
    for (int month = 1; month <= 12; ++month) all_holds.push_back([month](const ComparedDay& day) { return day.month == month; });
    long double highest = -1e9L, lowest = 1e9L;
    for (std::size_t s = 0; s < names.size(); ++s) {
        const auto& holds_day = all_holds[s];
        std::vector<ComparedDay> held;
        std::copy_if(days.begin(), days.end(), std::back_inserter(held), holds_day);
        EXPECT_EQ(subsets[s].subset, names[s]);
        ASSERT_EQ(subsets[s].n, held.size()) << names[s];
        ASSERT_TRUE(subsets[s].computed) << names[s];
        const Expected expected = expected_of(held, month_days);
        expect_close(subsets[s].mean_diff_du, expected.mean_diff, "mean difference", names[s]);
        expect_close(subsets[s].mean_rel_diff_percent, expected.mean_rel, "mean relative difference", names[s]);
        expect_close(subsets[s].sd_rel_diff_percent, expected.sd_rel, "standard deviation", names[s]);
        expect_close(subsets[s].median_rel_diff_percent, expected.median_rel, "median", names[s]);
        EXPECT_EQ(subsets[s].drift_months, expected.months) << names[s];
        expect_close(subsets[s].drift_percent_per_decade, expected.drift, "drift", names[s]);
        expect_close(subsets[s].drift_stderr, expected.stderr_, "drift's standard error", names[s]);
        expect_close(subsets[s].autocorrelation, expected.autocorrelation, "autocorrelation", names[s]);
        if (names[s].starts_with("month")) highest = std::max(highest, expected.mean_rel), lowest = std::min(lowest, expected.mean_rel);
    }
    expect_close(subsets[0].seasonal_amplitude, highest - lowest, "seasonal amplitude", "all");
    EXPECT_TRUE(std::isnan(subsets[1].seasonal_amplitude));
}

// The noon zenith angle at the solstices and an equinox, against the almanac's
// declinations (+23.44, -23.44 and about 0 degrees).
TEST(Comparison, NoonZenithAngles) {
    struct Case {
        double latitude;
        int day_of_year;
        double zenith;
    };
    for (const Case& c : {Case{52.1, 172, 28.66}, Case{52.1, 355, 75.54}, Case{-60.0, 172, 83.44}, Case{0.0, 80, 0.0}, Case{78.9, 80, 78.9}}) {
        EXPECT_NEAR(noon_solar_zenith(c.latitude, c.day_of_year), c.zenith, 0.4) << c.latitude << " on day " << c.day_of_year;
    }
}

// Fewer than ten pairs: the count, and empty statistics; twelve days a month apart
// give no month of ten days, and so no drift.
TEST(Comparison, FewPairsGiveTheirCountOnly) {
    const std::vector<ComparedDay> days = sample_days(12, 37);
    const std::vector<SubsetStatistics> subsets = compare_subsets(days);
    EXPECT_TRUE(subsets[0].computed);
    EXPECT_FALSE(subsets[1].computed) << "4 model days";
    const std::string lines = comparison_lines("\"Hradec Kralove, CZ\"", subsets);
    // The subset's first and last pair close its line, and the row of all the
    // seasonal amplitude, none here: no month of ten days.
    EXPECT_NE(lines.find("\n\"Hradec Kralove, CZ\",model,4,,,,,,,,,1950-01-01,1950-11-30,\n"), std::string::npos) << lines;
    EXPECT_TRUE(lines.starts_with("\"Hradec Kralove, CZ\",all,12,")) << lines;
    EXPECT_NE(lines.find(",,,0,,1950-01-01,1951-02-12,\n"), std::string::npos) << "no drift, no month: " << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 26);
    std::string empty;
    for (const SubsetStatistics& subset : compare_subsets({})) empty += "x," + std::string(subset.subset) + ",0,,,,,,,,,,,\n";
    EXPECT_EQ(comparison_lines("x", compare_subsets({})), empty);
    EXPECT_NE(empty.find("\nx,sza>=80,0,"), std::string::npos);
    EXPECT_TRUE(empty.ends_with("\nx,month12,0,,,,,,,,,,,\n"));
}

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
