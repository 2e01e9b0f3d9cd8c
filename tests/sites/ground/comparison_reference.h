// SPDX-License-Identifier: Apache-2.0
// The comparison's figures computed another way, by the textbook formulas in long
// double, for the tests to hold the program's against.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "sites/ground/comparison.h"

namespace ozone::testing {

// The calendar date of day index `index` (1 for 1950-01-01).
inline std::chrono::year_month_day date_of(std::int32_t index) {
    using namespace std::chrono;
    return year_month_day{sys_days{year{1950} / 1 / 1} + days{index - 1}};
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
inline Expected expected_of(const std::vector<ComparedDay>& days, std::size_t month_days) {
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

}  // namespace ozone::testing
