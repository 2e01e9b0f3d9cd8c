// SPDX-License-Identifier: Apache-2.0
// A grid file loaded in two halves gives exactly what one pass gives: the tables,
// the warnings and the failure, whether or not the halves join up.
#include "series/day_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/grid_text.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

using testing::TempDir;

struct Loading {
    std::unique_ptr<SourceTables> tables = std::make_unique<SourceTables>();
    std::vector<std::string> warnings;
    std::string failure;
    bool halves_joined = false;
};

Loading load(const std::string& path, bool in_halves) {
    const SiteEstimator site = *locate_site(52.10f, 5.18f);
    Loading loading;
    auto tables = std::make_unique<DayTables>();
    init_tables(*tables);
    const auto buffer = std::make_unique<GridDay>();
    const Warn warn = [&](const std::string& line) { loading.warnings.push_back(line); };
    try {
        InputFile file(path, "loading");
        if (in_halves) {
            loading.halves_joined = load_source_in_halves(file, site, tables->model, *buffer, warn, 1);
        } else {
            load_source(file, site, tables->model, *buffer, warn);
        }
    } catch (const RunFailure& failure) {
        loading.failure = failure.diagnostic;
    }
    *loading.tables = tables->model;
    return loading;
}

// `count` days, the 21st in month `month_of_day_20`, values varying with the day;
// with `repeat_from`, the days from that one on repeat the first days' dates.
std::string days(int count, int month_of_day_20 = 1, int repeat_from = -1) {
    std::string text;
    for (int d = 0; d < count; ++d) {
        const int dated = repeat_from >= 0 && d >= repeat_from ? d - repeat_from : d;
        text += testing::grid_day_text(1960 + dated / 300, d == 20 ? month_of_day_20 : 1 + dated % 12, 1 + dated % 28,
                                       [d](int row, int col) { return 200 + (row * 7 + col * 3 + d) % 300; });
    }
    return text;
}

TEST(SourceHalves, SameAsOnePass) {
    const std::string clean = days(40);
    const std::size_t half = clean.size() / 2;
    struct Case {
        const char* label;
        std::string text;
        bool joined;  // whether the second half's days counted
    } cases[] = {
        {"clean", clean, true},
        {"the second half repeats the first half's dates: the later days count", days(40, 1, 20), true},
        {"LF line ends",
         [&] {
             std::string lf;
             for (const char c : clean)
                 if (c != '\r') lf += c;
             return lf;
         }(),
         true},
        {"a first line of another length", std::string("    ").append(clean), false},
        {"a day cut short at the end", clean + clean.substr(0, 265 * 30), true},
        {"a skipped day in the second half", days(40, 13), false},
        {"a bad character in the second half", clean.substr(0, half + 5000) + "x" + clean.substr(half + 5001), false},
        {"a bad character in the first half", clean.substr(0, 5000) + "x" + clean.substr(5001), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        dir.write("grid.txt", c.text);
        const Loading one_pass = load((dir / "grid.txt").string(), false);
        const Loading halves = load((dir / "grid.txt").string(), true);
        EXPECT_EQ(halves.halves_joined, c.joined);
        EXPECT_TRUE(halves.tables->inter == one_pass.tables->inter);
        EXPECT_TRUE(halves.tables->grid == one_pass.tables->grid);
        EXPECT_TRUE(halves.tables->method == one_pass.tables->method);
        EXPECT_EQ(halves.warnings, one_pass.warnings);
        EXPECT_EQ(halves.failure, one_pass.failure);
    }
}

}  // namespace
}  // namespace ozone
