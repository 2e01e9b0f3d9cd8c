// SPDX-License-Identifier: Apache-2.0
// Means, spreads, medians and least-squares drifts of relative differences.
#include "sites/ground/comparison.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>

#include "series/calendar.h"

namespace ozone {
namespace {

constexpr double days_per_year = 365.25;

struct Subset {
    std::string_view name;
    std::function<bool(const ComparedDay&)> holds;
};

bool in_season(std::int32_t month, std::int32_t first) { return (month - first + 12) % 12 < 3; }

const std::array<Subset, 9>& subsets() {
    static const std::array<Subset, 9> all = {{
        {"all", [](const ComparedDay&) { return true; }},
        {"model", [](const ComparedDay& day) { return day.source == 0; }},
        {"satellite", [](const ComparedDay& day) { return day.source == 1; }},
        {"bilinear", [](const ComparedDay& day) { return day.method == 0; }},
        {"nearest_grid_point", [](const ComparedDay& day) { return day.method == 1; }},
        {"DJF", [](const ComparedDay& day) { return in_season(day.month, 12); }},
        {"MAM", [](const ComparedDay& day) { return in_season(day.month, 3); }},
        {"JJA", [](const ComparedDay& day) { return in_season(day.month, 6); }},
        {"SON", [](const ComparedDay& day) { return in_season(day.month, 9); }},
    }};
    return all;
}

SubsetStatistics statistics_of(std::string_view name, const std::vector<const ComparedDay*>& days) {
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
    double time_sum = 0.0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const double estimate = days[i]->o3_inter;
        const double ground = days[i]->ground;
        difference_sum += estimate - ground;
        relative[i] = 100.0 * (estimate - ground) / ground;
        relative_sum += relative[i];
        time_sum += (days[i]->index - 1) / days_per_year;
    }
    const double relative_mean = relative_sum / n;
    const double time_mean = time_sum / n;
    // Second pass about the means, for sums of squares free of cancellation.
    double squares = 0.0;
    double time_squares = 0.0;
    double products = 0.0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const double dr = relative[i] - relative_mean;
        const double dt = (days[i]->index - 1) / days_per_year - time_mean;
        squares += dr * dr;
        time_squares += dt * dt;
        products += dt * dr;
    }
    const double slope = products / time_squares;
    double residuals = 0.0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const double dt = (days[i]->index - 1) / days_per_year - time_mean;
        const double residual = relative[i] - relative_mean - slope * dt;
        residuals += residual * residual;
    }
    std::vector<double> sorted = relative;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    result.computed = true;
    result.mean_diff_du = difference_sum / n;
    result.mean_rel_diff_percent = relative_mean;
    result.sd_rel_diff_percent = std::sqrt(squares / (n - 1.0));
    result.median_rel_diff_percent = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
    result.drift_percent_per_decade = 10.0 * slope;
    result.drift_stderr = 10.0 * std::sqrt(residuals / (n - 2.0) / time_squares);
    return result;
}

void append_number(std::string& line, double value) {
    char text[32];
    line += ',';
    if (!std::isfinite(value)) return;
    line.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

std::vector<SubsetStatistics> compare_subsets(std::span<const ComparedDay> days) {
    std::vector<SubsetStatistics> result;
    std::vector<const ComparedDay*> held;
    for (const Subset& subset : subsets()) {
        held.clear();
        for (const ComparedDay& day : days) {
            if (subset.holds(day)) held.push_back(&day);
        }
        result.push_back(statistics_of(subset.name, held));
    }
    return result;
}

std::string comparison_lines(std::string_view station_fields, std::span<const SubsetStatistics> subsets) {
    std::string lines;
    for (const SubsetStatistics& subset : subsets) {
        lines.append(station_fields).append(",").append(subset.subset).append(",").append(std::to_string(subset.n));
        if (subset.computed) {
            for (const double value : {subset.mean_diff_du, subset.mean_rel_diff_percent, subset.sd_rel_diff_percent, subset.median_rel_diff_percent,
                                       subset.drift_percent_per_decade, subset.drift_stderr}) {
                append_number(lines, value);
            }
        } else {
            lines.append(",,,,,,");
        }
        lines.append(",").append(subset.n > 0 ? iso_date_of_index(subset.first) : "");
        lines.append(",").append(subset.n > 0 ? iso_date_of_index(subset.last) : "");
        lines += '\n';
    }
    return lines;
}

}  // namespace ozone
