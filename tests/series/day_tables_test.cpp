// SPDX-License-Identifier: Apache-2.0
// A grid file loaded in two halves gives exactly what one pass gives: the tables,
// the warnings and the failure, whether or not the halves join up, and also when no
// second thread can start.
#include "series/day_tables.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/grid_text.h"
#include "support/system_failures.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

using testing::TempDir;

struct Loading {
    std::unique_ptr<SourceTables> tables = std::make_unique<SourceTables>();
    std::vector<std::string> warnings;
    std::string failure;
    bool halves_joined = false;
    int other_work = 0;  // how often the plan's other work ran
};

// In one pass without `first_share`; else in two parts, the first about that share of
// the file (0: half), with other work for the second part's thread.
Loading load(const std::string& path, std::optional<double> first_share) {
    const SiteEstimator site = *locate_site(52.10f, 5.18f);
    Loading loading;
    auto tables = std::make_unique<DayTables>();
    init_tables(*tables);
    const auto buffer = std::make_unique<GridDay>();
    const Warn warn = [&](const std::string& line) { loading.warnings.push_back(line); };
    try {
        InputFile file(path, "loading");
        if (!first_share) {
            load_source(file, site, tables->model, *buffer, warn);
        } else if (*first_share == 0.0) {
            loading.halves_joined = load_source_in_halves(file, site, tables->model, *buffer, warn, 1);
        } else {
            const PartsPlan plan{.first_part = static_cast<std::uint64_t>(*first_share * static_cast<double>(*file.size_at_opening())),
                                 .before_second = [&] { ++loading.other_work; }};
            loading.halves_joined = load_source_in_parts(file, site, tables->model, *buffer, warn, plan, 1);
        }
    } catch (const RunFailure& failure) {
        loading.failure = failure.diagnostic;
    }
    *loading.tables = tables->model;
    return loading;
}

TEST(SourceHalves, SameAsOnePass) {
    std::vector<testing::HalvesCase> cases = testing::halves_cases();
    cases.push_back({"the second half repeats the first half's dates: the later days count", testing::grid_days_text(40, 1, 20), true});
    for (const testing::HalvesCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        dir.write("grid.txt", c.text);
        const Loading one_pass = load((dir / "grid.txt").string(), std::nullopt);
        // Halves, then parts of a quarter, three quarters and the whole file, with other
        // work beside: it runs exactly once, on the second part's thread, or after the
        // file where there is none, also after a failure.
        for (const double share : {0.0, 0.25, 0.75, 1.0}) {
            SCOPED_TRACE("first part " + std::to_string(share));
            const Loading parts = load((dir / "grid.txt").string(), share);
            const Loading without_thread = [&] {
                const testing::SystemFailures failures({{sys::Call::thread, 1, EAGAIN}});
                return load((dir / "grid.txt").string(), share);
            }();
            if (share == 0.0) {
                EXPECT_EQ(parts.halves_joined, c.joins);
            } else if (share == 1.0) {
                EXPECT_FALSE(parts.halves_joined);
            }
            EXPECT_FALSE(without_thread.halves_joined);
            for (const Loading* loading : {&parts, &without_thread}) {
                EXPECT_TRUE(loading->tables->inter == one_pass.tables->inter);
                EXPECT_TRUE(loading->tables->grid == one_pass.tables->grid);
                EXPECT_TRUE(loading->tables->method == one_pass.tables->method);
                EXPECT_EQ(loading->warnings, one_pass.warnings);
                EXPECT_EQ(loading->failure, one_pass.failure);
                if (share > 0.0) {
                    EXPECT_EQ(loading->other_work, 1);
                }
            }
        }
    }
}

}  // namespace
}  // namespace ozone
