// SPDX-License-Identifier: Apache-2.0
// A grid file loaded in two halves gives exactly what one pass gives: the tables,
// the warnings and the failure, whether or not the halves join up, and also when no
// second thread can start.
#include "series/day_tables.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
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

TEST(SourceHalves, SameAsOnePass) {
    std::vector<testing::HalvesCase> cases = testing::halves_cases();
    cases.push_back({"the second half repeats the first half's dates: the later days count", testing::grid_days_text(40, 1, 20), true});
    for (const testing::HalvesCase& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        dir.write("grid.txt", c.text);
        const Loading one_pass = load((dir / "grid.txt").string(), false);
        const Loading halves = load((dir / "grid.txt").string(), true);
        const Loading without_thread = [&] {
            const testing::SystemFailures failures({{sys::Call::thread, 1, EAGAIN}});
            return load((dir / "grid.txt").string(), true);
        }();
        EXPECT_EQ(halves.halves_joined, c.joins);
        EXPECT_FALSE(without_thread.halves_joined);
        for (const Loading* loading : {&halves, &without_thread}) {
            EXPECT_TRUE(loading->tables->inter == one_pass.tables->inter);
            EXPECT_TRUE(loading->tables->grid == one_pass.tables->grid);
            EXPECT_TRUE(loading->tables->method == one_pass.tables->method);
            EXPECT_EQ(loading->warnings, one_pass.warnings);
            EXPECT_EQ(loading->failure, one_pass.failure);
        }
    }
}

}  // namespace
}  // namespace ozone
