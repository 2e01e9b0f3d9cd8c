// SPDX-License-Identifier: Apache-2.0
// Means, spreads, medians and least-squares drifts of relative differences.
#include "sites/ground/comparison.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

#include "series/calendar.h"
#include "text/csv_number.h"

namespace ozone {
namespace {

struct Subset {
    std::string_view name;
    std::function<bool(const ComparedDay&)> holds;
};

bool in_season(std::int32_t month, std::int32_t first) { return (month - first + 12) % 12 < 3; }

// Whether the noon zenith angle lies in [low, high).
std::function<bool(const ComparedDay&)> zenith_from(float low, float high) {
    return [low, high](const ComparedDay& day) { return day.noon_sza >= low && day.noon_sza < high; };
}

std::function<bool(const ComparedDay&)> in_month(std::int32_t month) {
    return [month](const ComparedDay& day) { return day.month == month; };
}

std::function<bool(const ComparedDay&)> observed(Observation observation) {
    return [observation](const ComparedDay& day) { return day.observation == observation; };
}

constexpr std::size_t first_month_subset = 16;

const std::array<Subset, 28>& subsets() {
    static const std::array<Subset, 28> all = {{
        {"all", [](const ComparedDay&) { return true; }},
        {"model", [](const ComparedDay& day) { return day.source == 0; }},
        {"satellite", [](const ComparedDay& day) { return day.source == 1; }},
        {"bilinear", [](const ComparedDay& day) { return day.method == 0; }},
        {"nearest_grid_point", [](const ComparedDay& day) { return day.method == 1; }},
        {"ds", observed(Observation::direct_sun)},
        {"zs", observed(Observation::zenith_sky)},
        {"DJF", [](const ComparedDay& day) { return in_season(day.month, 12); }},
        {"MAM", [](const ComparedDay& day) { return in_season(day.month, 3); }},
        {"JJA", [](const ComparedDay& day) { return in_season(day.month, 6); }},
        {"SON", [](const ComparedDay& day) { return in_season(day.month, 9); }},
        {"sza<40", zenith_from(0.0f, 40.0f)},
        {"sza40-60", zenith_from(40.0f, 60.0f)},
        {"sza60-70", zenith_from(60.0f, 70.0f)},
        {"sza70-80", zenith_from(70.0f, 80.0f)},
        {"sza>=80", zenith_from(80.0f, 181.0f)},
        {"month01", in_month(1)},
        {"month02", in_month(2)},
        {"month03", in_month(3)},
        {"month04", in_month(4)},
        {"month05", in_month(5)},
        {"month06", in_month(6)},
        {"month07", in_month(7)},
        {"month08", in_month(8)},
        {"month09", in_month(9)},
        {"month10", in_month(10)},
        {"month11", in_month(11)},
        {"month12", in_month(12)},
    }};
    return all;
}

// The autocorrelation a drift's error is widened for, at most.
constexpr double most_autocorrelation = 0.95;

// The residuals' autocorrelation at `lag` months: their autocovariance over the
// pairs of calendar months `lag` apart, over their variance (`squares` over their
// count); NaN without such a pair.
double autocorrelation(const std::vector<std::int32_t>& keys, const std::vector<double>& residuals, double squares, std::int32_t lag) {
    double lagged = 0.0;
    std::size_t pairs = 0;
    for (std::size_t k = 0, j = 0; k < keys.size(); ++k) {
        while (j < keys.size() && keys[j] < keys[k] + lag) ++j;
        if (j == keys.size()) break;
        if (keys[j] != keys[k] + lag) continue;
        lagged += residuals[k] * residuals[j];
        ++pairs;
    }
    if (pairs == 0 || !(squares > 0.0)) return std::numeric_limits<double>::quiet_NaN();
    return (lagged / static_cast<double>(pairs)) / (squares / static_cast<double>(keys.size()));
}

// How much autocorrelated months widen the least-squares variance of a slope: the
// sum 1 + 2 (rho1 + rho2 + ...), for correlations that decay by a factor phi a month
// after the first, 1 + 2 rho1 / (1 - phi). With phi = rho1, an AR(1) process, this is
// the usual (1 + phi) / (1 - phi); monthly means of noisy days are an AR(1) process
// plus noise, whose correlations decay more slowly than rho1 says, and phi is then
// rho2 / rho1, never below rho1. No widening where rho1 is not positive.
double autocorrelation_widening(double rho1, double rho2) {
    if (!(rho1 > 0.0)) return 1.0;
    rho1 = std::min(rho1, most_autocorrelation);
    const double phi = rho2 > 0.0 ? std::clamp(rho2 / rho1, rho1, most_autocorrelation) : rho1;
    return 1.0 + 2.0 * rho1 / (1.0 - phi);
}

struct MonthlyDrift {
    double slope = std::numeric_limits<double>::quiet_NaN();  // per year
    double stderr_ = std::numeric_limits<double>::quiet_NaN();
    std::size_t months = 0;
    double autocorrelation = std::numeric_limits<double>::quiet_NaN();
};

// The drift of the monthly means of `relative` (the days' relative differences),
// months of at least `month_days` days only.
MonthlyDrift monthly_drift(const std::vector<const ComparedDay*>& days, const std::vector<double>& relative, std::size_t month_days) {
    std::vector<std::int32_t> keys;  // year * 12 + month - 1
    std::vector<double> times;
    std::vector<double> means;
    for (std::size_t i = 0; i < days.size();) {
        const std::int32_t key = days[i]->year * 12 + days[i]->month - 1;
        double sum = 0.0;
        std::size_t count = 0;
        for (; i < days.size() && days[i]->year * 12 + days[i]->month - 1 == key; ++i, ++count) sum += relative[i];
        if (count < month_days) continue;
        keys.push_back(key);
        times.push_back((key + 0.5) / 12.0 - epoch_year);
        means.push_back(sum / static_cast<double>(count));
    }
    MonthlyDrift drift;
    drift.months = means.size();
    if (means.size() < 3) return drift;
    const double m = static_cast<double>(means.size());
    double time_mean = 0.0;
    double value_mean = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k) {
        time_mean += times[k];
        value_mean += means[k];
    }
    time_mean /= m;
    value_mean /= m;
    double time_squares = 0.0;
    double products = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k) {
        time_squares += (times[k] - time_mean) * (times[k] - time_mean);
        products += (times[k] - time_mean) * (means[k] - value_mean);
    }
    drift.slope = products / time_squares;
    std::vector<double> residuals(means.size());
    double squares = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k) {
        residuals[k] = means[k] - value_mean - drift.slope * (times[k] - time_mean);
        squares += residuals[k] * residuals[k];
    }
    drift.autocorrelation = autocorrelation(keys, residuals, squares, 1);
    // Both estimates fall short of the truth by about (1 + 3 rho) / m in short series
    // (Kendall's bias), which is added back for the widening.
    const auto unbiased = [&](double rho) { return rho + (1.0 + 3.0 * rho) / m; };
    const double widening = autocorrelation_widening(unbiased(drift.autocorrelation), unbiased(autocorrelation(keys, residuals, squares, 2)));
    drift.stderr_ = std::sqrt(squares / (m - 2.0) / time_squares * widening);
    return drift;
}

SubsetStatistics statistics_of(std::string_view name, const std::vector<const ComparedDay*>& days, std::size_t month_days) {
    SubsetStatistics result;
    result.subset = name;
    result.n = days.size();
    if (!days.empty()) {
        result.first = days.front()->index;
        result.last = days.back()->index;
    }
    if (days.size() < fewest_compared_days) return result;
    const double n = static_cast<double>(days.size());
    std::vector<double> relative(days.size());
    double difference_sum = 0.0;
    double relative_sum = 0.0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const double estimate = days[i]->o3_inter;
        const double ground = days[i]->ground;
        difference_sum += estimate - ground;
        relative[i] = 100.0 * (estimate - ground) / ground;
        relative_sum += relative[i];
    }
    const double relative_mean = relative_sum / n;
    // Second pass about the mean, for a sum of squares free of cancellation.
    double squares = 0.0;
    for (std::size_t i = 0; i < days.size(); ++i) squares += (relative[i] - relative_mean) * (relative[i] - relative_mean);
    const MonthlyDrift drift = monthly_drift(days, relative, month_days);
    std::vector<double> sorted = relative;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    result.computed = true;
    result.mean_diff_du = difference_sum / n;
    result.mean_rel_diff_percent = relative_mean;
    result.sd_rel_diff_percent = std::sqrt(squares / (n - 1.0));
    result.median_rel_diff_percent = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
    result.drift_percent_per_decade = 10.0 * drift.slope;
    result.drift_stderr = 10.0 * drift.stderr_;
    result.drift_months = drift.months;
    result.autocorrelation = drift.autocorrelation;
    return result;
}

}  // namespace

std::vector<SubsetStatistics> compare_subsets(std::span<const ComparedDay> days, std::size_t month_days) {
    std::vector<SubsetStatistics> result;
    std::vector<const ComparedDay*> held;
    for (const Subset& subset : subsets()) {
        held.clear();
        for (const ComparedDay& day : days) {
            if (subset.holds(day)) held.push_back(&day);
        }
        result.push_back(statistics_of(subset.name, held, month_days));
    }
    // The climatological months' spread, on the row of all.
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    std::size_t months = 0;
    for (std::size_t s = first_month_subset; s < result.size(); ++s) {
        if (!result[s].computed) continue;
        highest = std::max(highest, result[s].mean_rel_diff_percent);
        lowest = std::min(lowest, result[s].mean_rel_diff_percent);
        ++months;
    }
    for (SubsetStatistics& subset : result) subset.seasonal_amplitude = std::numeric_limits<double>::quiet_NaN();
    if (months >= 2) result.front().seasonal_amplitude = highest - lowest;
    return result;
}

std::string comparison_lines(std::string_view station_fields, std::span<const SubsetStatistics> subsets) {
    std::string lines;
    for (const SubsetStatistics& subset : subsets) {
        lines.append(station_fields).append(",").append(subset.subset).append(",").append(std::to_string(subset.n));
        if (subset.computed) {
            for (const double value : {subset.mean_diff_du, subset.mean_rel_diff_percent, subset.sd_rel_diff_percent, subset.median_rel_diff_percent,
                                       subset.drift_percent_per_decade, subset.drift_stderr}) {
                append_csv_number(lines, value);
            }
            lines.append(",").append(std::to_string(subset.drift_months));
            append_csv_number(lines, subset.autocorrelation);
        } else {
            lines.append(",,,,,,,,");
        }
        lines.append(",").append(subset.n > 0 ? iso_date_of_index(subset.first) : "");
        lines.append(",").append(subset.n > 0 ? iso_date_of_index(subset.last) : "");
        append_csv_number(lines, subset.seasonal_amplitude);
        lines += '\n';
    }
    return lines;
}

}  // namespace ozone
