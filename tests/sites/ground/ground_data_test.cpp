// SPDX-License-Identifier: Apache-2.0
// A station's days: every value of a day counted once in its mean, whichever
// reader, half or file it came from, and in whatever order the files hold them.
#include "sites/ground/ground_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "series/calendar.h"
#include "support/system_failures.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

struct Record {
    int station;
    int year;
    int month;
    int day;
    int o3;
};

std::string master_text(const std::vector<Record>& records) {
    std::string text;
    for (const Record& r : records) {
        char line[64];
        std::snprintf(line, sizeof line, "%03d%04d%02d%02d  0500%03d    45706\n", r.station, r.year, r.month, r.day, r.o3);
        text += line;
    }
    return text;
}

// `count` records of `station`, ten a day from `first_day` on, in date order.
std::vector<Record> ten_a_day(int station, int first_day, int count) {
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        const int day = first_day + i / 10;
        records.push_back({station, 1950 + day / 336, day / 28 % 12 + 1, day % 28 + 1, 100 + (i * 37 + station) % 400});
    }
    return records;
}

// The days of the sites that read `station`'s records, found the plain way: each
// day's values summed in the order read.
std::vector<GroundDay> expected_days(const std::vector<std::vector<Record>>& files, int station) {
    std::map<std::int32_t, std::pair<double, int>> sums;
    for (const std::vector<Record>& file : files) {
        for (const Record& r : file) {
            if (r.station != station) continue;
            auto& [sum, count] = sums[day_index(r.year, julianday(r.year, r.month, r.day))];
            sum += r.o3;
            ++count;
        }
    }
    std::vector<GroundDay> days;
    for (const auto& [index, sum_count] : sums) {
        days.push_back({index, static_cast<float>(sum_count.first / sum_count.second), static_cast<std::uint16_t>(sum_count.second)});
    }
    return days;
}

bool same_days(std::span<const GroundDay> got, const std::vector<GroundDay>& expected) {
    if (got.size() != expected.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].index != expected[i].index || got[i].mean != expected[i].mean || got[i].count != expected[i].count) return false;
    }
    return true;
}

// A master file of 9 MB, read in two halves: station 7's day of records 150,000 to
// 150,009 is split between them. A second, small file adds to days of the stations
// out of order. Sites A and C both read station 7; D has no data; E only the second
// file's. The same days come with and without threads to share the work.
TEST(GroundData, EveryValueOfADayInItsMean) {
    const testing::TempDir folder;
    std::vector<Record> in_halves = ten_a_day(7, 0, 200000);
    const std::vector<Record> station_8_records = ten_a_day(8, 5, 100000);
    in_halves.insert(in_halves.end(), station_8_records.begin(), station_8_records.end());
    // Station 7's records here are in order, but before those of the first file;
    // station 8's and 6's (found in no other file) are not in order.
    const std::vector<Record> out_of_order = {{8, 1950, 3, 1, 250}, {7, 1950, 1, 1, 410}, {7, 1950, 1, 1, 200}, {7, 1950, 1, 2, 300},
                                              {8, 1950, 1, 9, 120}, {6, 1950, 2, 1, 330}, {6, 1950, 1, 5, 280}, {6, 1950, 2, 1, 301}};
    const std::string big_path = (folder / "master.txt").string();
    const std::string small_path = (folder / "more.txt").string();
    testing::write_file(big_path, master_text(in_halves));
    testing::write_file(small_path, master_text(out_of_order));

    std::vector<ListedSite> sites;
    for (const char* name : {"A", "B", "C", "D", "E"})
        sites.push_back({name, 0.0f, 0.0f, 0.0, 0.0, std::nullopt, SiteEstimator(std::nullopt, GridPoint{}), false, {}});
    const std::vector<ListColumn> columns = {{"woudc_id", {"007", "8", "7", "9", "6"}}};
    const struct {
        std::vector<std::string> paths;
        std::vector<std::vector<Record>> files;
    } cases[] = {{{big_path}, {in_halves}}, {{big_path, small_path}, {in_halves, out_of_order}}};
    for (const auto& c : cases) {
        const std::vector<GroundDay> station_7 = expected_days(c.files, 7);
        const std::vector<GroundDay> station_8 = expected_days(c.files, 8);
        const std::vector<GroundDay> station_6 = expected_days(c.files, 6);
        for (const bool threads : {true, false}) {
            const testing::SystemFailures failures(threads ? std::vector<testing::InjectedFailure>{}
                                                           : std::vector<testing::InjectedFailure>{{sys::Call::thread, 1, EAGAIN, true}});
            const GroundData ground({c.paths, false, std::nullopt, {}, std::nullopt, {}}, sites, columns, 100000);
            const std::string what = std::to_string(c.paths.size()) + " files, threads " + std::to_string(threads);
            EXPECT_TRUE(same_days(ground.days_of(0, Instrument::dobson), station_7)) << what;
            EXPECT_TRUE(same_days(ground.days_of(1, Instrument::dobson), station_8)) << what;
            EXPECT_TRUE(same_days(ground.days_of(2, Instrument::dobson), station_7)) << what;
            EXPECT_TRUE(ground.days_of(3, Instrument::dobson).empty()) << what;
            EXPECT_TRUE(same_days(ground.days_of(4, Instrument::dobson), station_6)) << what;
        }
    }
}

// A file given twice, by a second name or through a link, is read once: its records
// would otherwise count twice in every day's count.
TEST(GroundData, EachFileReadOnce) {
    const testing::TempDir folder;
    testing::write_file(folder / "a.txt", master_text({{7, 1950, 1, 1, 300}}));
    std::filesystem::create_symlink(folder / "a.txt", folder / "link.txt");
    std::filesystem::create_hard_link(folder / "a.txt", folder / "hard.txt");
    testing::write_file(folder / "b.txt", master_text({{7, 1950, 1, 1, 310}}));
    std::vector<ListedSite> sites;
    sites.push_back({"A", 0.0f, 0.0f, 0.0, 0.0, std::nullopt, SiteEstimator(std::nullopt, GridPoint{}), false, {}});
    const std::vector<ListColumn> columns = {{"woudc_id", {"7"}}};
    const auto path = [&](const char* name) { return (folder / name).string(); };
    const GroundData ground(
        {{path("a.txt"), path("link.txt"), path("b.txt"), path("hard.txt"), path("a.txt")}, false, std::nullopt, {}, std::nullopt, {}}, sites,
        columns, 100000);
    EXPECT_TRUE(same_days(ground.days_of(0, Instrument::dobson), {{1, 305.0f, 2}}));
    std::string said;
    for (const std::string& warning : ground.warnings(1)) said += warning;
    for (const char* name : {"link.txt", "hard.txt", "a.txt"}) {
        EXPECT_NE(said.find("the ground data " + path(name) + " is the same file as " + path("a.txt") + "; read once"), std::string::npos) << said;
    }
}

// The first day from an index on is the same from every hint, right, stale or out
// of range, over days with gaps, before the first and after the last.
TEST(GroundData, FirstDayFromAnyHint) {
    std::vector<GroundDay> days;
    for (std::int32_t index = 3; index < 400; index += 1 + index % 7) days.push_back({index, 300.0f, 1});
    const std::span<const GroundDay> all(days);
    for (std::int32_t index = 0; index <= 402; ++index) {
        const auto expected = static_cast<std::size_t>(
            std::partition_point(days.begin(), days.end(), [&](const GroundDay& day) { return day.index < index; }) - days.begin());
        for (std::size_t hint = 0; hint <= days.size() + 2; ++hint) {
            ASSERT_EQ(first_ground_day(all, hint, index), expected) << "index " << index << ", hint " << hint;
        }
        EXPECT_EQ(first_ground_day({}, 0, index), 0u);
    }
}

}  // namespace
}  // namespace ozone
