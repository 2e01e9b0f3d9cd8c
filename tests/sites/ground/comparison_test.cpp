// SPDX-License-Identifier: Apache-2.0
// The statistics of a station's estimates against its ground values, checked against
// the same figures computed another way, in long double (comparison_reference.h).
#include "sites/ground/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

#include "sites/ground/comparison_reference.h"
#include "sites/ground/solar_angle.h"

namespace ozone {
namespace {

using testing::date_of;
using testing::Expected;
using testing::expected_of;

// Days `spacing` apart with a seasonal cycle, a drift and noise of their own, every
// third by the model, every fifth by the nearest grid point; of four days' ground
// values two were direct-sun, one zenith-sky and one unsaid.
std::vector<ComparedDay> sample_days(int count, int spacing) {
    // Days are built in index order, each one `spacing` days after the previous, so every month,
    // season and zenith subset stays in date order.
    std::vector<ComparedDay> days;
    for (int i = 0; i < count; ++i) {
        // Index 1 is 1950-01-01 (see date_of), so with a spacing of 3, the 1000 days run from
        // index 1 to 2998, a little over eight years.
        const std::int32_t index = 1 + i * spacing;
        const std::chrono::year_month_day date = date_of(index);
        const auto month = static_cast<std::int32_t>(static_cast<unsigned>(date.month()));
        // Ground values cycle through 250 to 369 DU. The step of 53 spreads them so that
        // neighbouring days differ.
        const float ground = 250.0f + static_cast<float>((i * 53) % 120);
        // The relative difference in percent has a seasonal term of sin(month), a drift of 0.0001
        // per day (about 0.37 % a decade) and a noise of 0 to 3.0 in steps of 0.3. The estimate
        // below is built as ground * (1 + relative / 100), so the comparison recovers this value
        // up to float rounding.
        const float relative =
            2.0f + 1.5f * std::sin(static_cast<float>(month)) + 0.0001f * static_cast<float>(index) + static_cast<float>((i * 29) % 11) * 0.3f;
        // Zenith angles 0-89 degrees, every bin's bounds among them.
        days.push_back({index, static_cast<std::int32_t>(date.year()), month, ground * (1.0f + relative / 100.0f), ground,
                        static_cast<std::int8_t>(i % 3 == 0 ? 0 : 1), static_cast<std::int8_t>(i % 5 == 0 ? 1 : 0), static_cast<float>((i * 7) % 90),
                        i % 4 < 2    ? Observation::direct_sun
                        : i % 4 == 2 ? Observation::zenith_sky
                                     : Observation::unknown});
    }
    // Source is 0 on every third day and 1 otherwise. Method is 1 on every fifth day and 0
    // otherwise. Because 7 and 90 share no factor, each run of 90 days takes every zenith angle
    // from 0 to 89 once.
    return days;
}

// A NaN in the reference must be matched by a NaN from the program. Any other value must agree to
// within 1e-9 times its size, or within 1e-9 absolute when its size is below 1.
void expect_close(double value, long double expected, const char* what, std::string_view subset) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(value)) << what << " of " << subset << ": " << value;
        return;
    }
    // The tolerance is scaled by max(1, |expected|), so large figures are held to their relative
    // precision and near-zero ones are not held to an impossible bound.
    EXPECT_NEAR(value, static_cast<double>(expected), 1e-9 * static_cast<double>(std::max(1.0L, std::fabs(expected)))) << what << " of " << subset;
}

// Each of the 28 subsets is rebuilt here by filtering the days directly. Its statistics are then
// compared with the long double figures from expected_of.
TEST(Comparison, SubsetsAgainstTextbookFigures) {
    // A day in three over eight years: months of about ten days, three and more kept.
    constexpr std::size_t month_days = 3;
    // A spacing of 3 gives about ten days a month, so a month_days of 3 keeps nearly every month
    // for the drift.
    const std::vector<ComparedDay> days = sample_days(1000, 3);
    const std::vector<SubsetStatistics> subsets = compare_subsets(days, month_days);
    std::vector<std::string> names = {"all", "model", "satellite", "bilinear", "nearest_grid_point", "ds",       "zs",       "DJF",
                                      "MAM", "JJA",   "SON",       "sza<40",   "sza40-60",           "sza60-70", "sza70-80", "sza>=80"};
    // Month 1 becomes "month01" and month 12 becomes "month12": the prefix holds the tens digit
    // and month % 10 supplies the units digit.
    for (int month = 1; month <= 12; ++month) names.push_back((month < 10 ? "month0" : "month1") + std::to_string(month % 10));
    // This assert stops the test on a count mismatch, so the indexing into names below cannot run
    // past the end of subsets.
    ASSERT_EQ(subsets.size(), names.size());
    // A season starting at month `first` takes three months. For first = 12: December gives
    // (12-12+12)%12 = 0, January gives 1 and February gives 2, all below 3, so the season is DJF.
    const auto season = [](std::int32_t first) { return [first](const ComparedDay& day) { return (day.month - first + 12) % 12 < 3; }; };
    // Zenith bins are half-open, [low, high). An angle of exactly 40 therefore falls in sza40-60,
    // and zenith(80, 90) takes the top angles of 80 to 89.
    const auto zenith = [](float low, float high) {
        return [low, high](const ComparedDay& day) { return day.noon_sza >= low && day.noon_sza < high; };
    };
    const std::vector<std::function<bool(const ComparedDay&)>> holds = {[](const ComparedDay&) { return true; },
                                                                        [](const ComparedDay& d) { return d.source == 0; },
                                                                        [](const ComparedDay& d) { return d.source == 1; },
                                                                        [](const ComparedDay& d) { return d.method == 0; },
                                                                        [](const ComparedDay& d) { return d.method == 1; },
                                                                        [](const ComparedDay& d) { return d.observation == Observation::direct_sun; },
                                                                        [](const ComparedDay& d) { return d.observation == Observation::zenith_sky; },
                                                                        season(12),
                                                                        season(3),
                                                                        season(6),
                                                                        season(9),
                                                                        zenith(0, 40),
                                                                        zenith(40, 60),
                                                                        zenith(60, 70),
                                                                        zenith(70, 80),
                                                                        zenith(80, 90)};
    // The predicates are listed in the same order as names, so all_holds[s] belongs to subsets[s].
    std::vector<std::function<bool(const ComparedDay&)>> all_holds = holds;
    for (int month = 1; month <= 12; ++month) all_holds.push_back([month](const ComparedDay& day) { return day.month == month; });
    // These track the largest and smallest monthly mean relative difference, whose span must equal
    // the seasonal amplitude of the "all" row.
    long double highest = -1e9L, lowest = 1e9L;
    for (std::size_t s = 0; s < names.size(); ++s) {
        const auto& holds_day = all_holds[s];
        std::vector<ComparedDay> held;
        std::copy_if(days.begin(), days.end(), std::back_inserter(held), holds_day);
        EXPECT_EQ(subsets[s].subset, names[s]);
        // An assert is used because, with the wrong count, every statistic compared below would
        // differ for the same reason.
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
    // Only the "all" subset carries an amplitude. The model subset at index 1 is expected to give
    // NaN for it.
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
    // June solstice at 52.1 N: 52.1 - 23.44 = 28.66. December: 52.1 + 23.44 = 75.54. At 60 S in
    // June: 60 + 23.44 = 83.44. At the equinox, day 80, the zenith angle equals the latitude.
    for (const Case& c : {Case{52.1, 172, 28.66}, Case{52.1, 355, 75.54}, Case{-60.0, 172, 83.44}, Case{0.0, 80, 0.0}, Case{78.9, 80, 78.9}}) {
        EXPECT_NEAR(noon_solar_zenith(c.latitude, c.day_of_year), c.zenith, 0.4) << c.latitude << " on day " << c.day_of_year;
    }
}

// Fewer than ten pairs: the count, and empty statistics; twelve days a month apart
// give no month of ten days, and so no drift.
TEST(Comparison, FewPairsGiveTheirCountOnly) {
    // Twelve days, 37 apart, run from index 1 to 408, which is 1951-02-12. Since 37 exceeds any
    // month's length, each month holds at most one day.
    const std::vector<ComparedDay> days = sample_days(12, 37);
    const std::vector<SubsetStatistics> subsets = compare_subsets(days);
    EXPECT_TRUE(subsets[0].computed);
    // Model days are i = 0, 3, 6 and 9, four in all. The last of them, index 334, is 1950-11-30,
    // which is the date that closes the model line below.
    EXPECT_FALSE(subsets[1].computed) << "4 model days";
    const std::string lines = comparison_lines("\"Hradec Kralove, CZ\"", subsets);
    // The subset's first and last pair close its line, and the row of all the
    // seasonal amplitude, none here: no month of ten days.
    EXPECT_NE(lines.find("\n\"Hradec Kralove, CZ\",model,4,,,,,,,,,1950-01-01,1950-11-30,\n"), std::string::npos) << lines;
    EXPECT_TRUE(lines.starts_with("\"Hradec Kralove, CZ\",all,12,")) << lines;
    EXPECT_NE(lines.find(",,,0,,1950-01-01,1951-02-12,\n"), std::string::npos) << "no drift, no month: " << lines;
    // There are 28 lines, one per subset, even when most subsets have too few pairs to compute.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 28);
    std::string empty;
    // With no days at all, each subset still gets a row with a count of 0 and every field after
    // the count empty.
    for (const SubsetStatistics& subset : compare_subsets({})) empty += "x," + std::string(subset.subset) + ",0,,,,,,,,,,,\n";
    EXPECT_EQ(comparison_lines("x", compare_subsets({})), empty);
    EXPECT_NE(empty.find("\nx,sza>=80,0,"), std::string::npos);
    EXPECT_TRUE(empty.ends_with("\nx,month12,0,,,,,,,,,,,\n"));
}

}  // namespace
}  // namespace ozone
